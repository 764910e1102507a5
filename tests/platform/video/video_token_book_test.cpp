// Tokens are bound to their session, their user and their lifetime, name that user, and expired ones do not pile up.
#include "platform/video/video_token_book.h"

#include <gtest/gtest.h>

#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using platform::video::VideoTokenBook;

constexpr int64_t kLifetimeMs = 60000;
// issue, valid and userOf take the time as an argument, so the test moves through a token's life
// without advancing the World.
constexpr int64_t kStartMs = 1765584000000;

TEST(VideoTokenBook, ATokenOpensOnlyItsOwnSessionForItsOwnUserUntilItExpires) {
    TestWorld world;
    VideoTokenBook book(world.world(), kLifetimeMs);
    const std::string token = book.issue("session-a", "uid_alice", kStartMs);
    // Issued with the same arguments at the same time, so a token cannot be derived from these
    // alone.
    const std::string other = book.issue("session-a", "uid_alice", kStartMs);
    EXPECT_NE(token, other);
    EXPECT_EQ(token.size(), 64u);

    struct Case {
        const char* what;
        std::string token, sessionId, userId;
        int64_t atMs;
        bool valid;
        std::optional<std::string> owner;  // whom the token names in that session at that time
    };
    // The lifetime excludes its last instant: a token is good at start + 59999 and no longer at
    // start + 60000. The unissued token has the usual 64 characters, so it fails for being unknown
    // and not for its length. For another user valid says no, yet userOf still names uid_alice,
    // since it is not told who asks.
    const Case cases[] = {
        {"as issued", token, "session-a", "uid_alice", kStartMs, true, "uid_alice"},
        {"just before expiry", token, "session-a", "uid_alice", kStartMs + kLifetimeMs - 1, true, "uid_alice"},
        {"at expiry", token, "session-a", "uid_alice", kStartMs + kLifetimeMs, false, std::nullopt},
        {"another session", token, "session-b", "uid_alice", kStartMs, false, std::nullopt},
        {"another user", token, "session-a", "uid_bob", kStartMs, false, "uid_alice"},
        {"never issued", std::string(64, '0'), "session-a", "uid_alice", kStartMs, false, std::nullopt},
        {"empty", "", "session-a", "uid_alice", kStartMs, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(book.valid(c.token, c.sessionId, c.userId, c.atMs), c.valid);
        EXPECT_EQ(book.userOf(c.token, c.sessionId, c.atMs), c.owner);
    }
}

TEST(VideoTokenBook, ExpiredTokensAreForgottenWhenTheNextIsIssued) {
    TestWorld world;
    VideoTokenBook book(world.world(), kLifetimeMs);
    // Token i expires at start + i + 60000. At start + 60049 those with i from 0 to 49 are over,
    // which leaves 50 to 99.
    for (int i = 0; i < 100; ++i) book.issue("session", "uid_" + std::to_string(i), kStartMs + i);
    EXPECT_EQ(book.size(), 100u);
    // 50 of them have expired by then; the new one stays with the other 50.
    const std::string fresh = book.issue("session", "uid_new", kStartMs + kLifetimeMs + 49);
    EXPECT_EQ(book.size(), 51u);
    EXPECT_TRUE(book.valid(fresh, "session", "uid_new", kStartMs + kLifetimeMs + 49));
    // Ten lifetimes on, the remaining 50 and uid_new's token have expired as well, so this issue
    // clears them and leaves its own token alone in the book.
    EXPECT_TRUE(book.valid(book.issue("session", "uid_late", kStartMs + 10 * kLifetimeMs), "session", "uid_late",
                           kStartMs + 10 * kLifetimeMs));
    EXPECT_EQ(book.size(), 1u);
}

}  // namespace
}  // namespace tandivo::test
