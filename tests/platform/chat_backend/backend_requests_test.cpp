/*
 * Exercises the chat backend over HTTP, checking both the status it answers and the rows left in
 * the database. Each test starts from a direct message A has sent to B, which gives B a
 * conversation row under A's id. Requests go out through the fixture's call, which waits for the
 * answer, and value then reads the tree on the server. A conversation counts as archived when its
 * row has left conversations and appears under archived_conversations of the same member.
 */
#include "tests/platform/chat_backend/chat_backend_fixture.h"
#include "tests/support/json.h"

#include "platform/foundation/log.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_loader.h"
#include "platform/runtime/service_names.h"

namespace platform::chat_backend::test {
namespace {

class BackendRequestsTest : public ChatBackendTest {
protected:
    // A writes only their own copy of the message; B's row has to come from the backend's
    // delivery. The fixture's write drains the World first, so the row can be asserted at once.
    void SetUp() override {
        ASSERT_FALSE(write("A", "users/A/messages/B/m1", textMessage("hello")));
        ASSERT_TRUE(value("users/B/conversations/A").is_object());
    }
};

TEST_F(BackendRequestsTest, TheWorldPublishesWhereTheBackendAnswers) {
    EXPECT_EQ(world.world().serviceAddress(kChatBackendService), *backend().address().value);
}

TEST_F(BackendRequestsTest, AnAddressFoundInDataReachesTheBackendFromNoDevice) {
    // What a member could write as a picture's address, fetched by another member's Device as it fetches media.
    const std::string aimed = *backend().address().value + "/api/chat/conversations/A";
    // Stays empty if the callback never runs, so the assertion after the drain tells an unanswered
    // fetch from a refused one.
    std::optional<net::UrlResult> fetched;
    member("B").runAsMain([&] {
        member("B").shared<net::UrlLoader>().fetch({.url = aimed, .method = "DELETE"}, [&](net::UrlResult result) { fetched = std::move(result); });
    });
    world.drain();
    ASSERT_TRUE(fetched && fetched->error);
    EXPECT_EQ(fetched->error->code, static_cast<int64_t>(net::NetError::NotAllowed)) << fetched->error->text();
    // The refused DELETE names B's existing conversation, so a request that got through with B's
    // identity could have removed this row.
    EXPECT_TRUE(value("users/B/conversations/A").is_object());
    // The service call of the same address, made through the loader of service calls, is answered.
    EXPECT_EQ(call("DELETE", "/api/chat/conversations/A", token("B")), 200);
}

TEST_F(BackendRequestsTest, ArchivingMovesTheCallersOwnConversationOnly) {
    LogCapture log;
    struct Case {
        const char* what;
        const char* method;
        std::string path;
        // With nullopt, call sends no Authorization header at all.
        std::optional<std::string> token;
        int status;
    };
    // Refusals run before the successful DELETE because they all need B's row still in place. C's
    // valid token gets 404 rather than 401: the id is looked up among the caller's own
    // conversations, and C has none with A.
    const std::vector<Case> refused = {
        {"no token", "DELETE", "/api/chat/conversations/A", std::nullopt, 401},
        {"a forged token", "DELETE", "/api/chat/conversations/A", "not-a-token", 401},
        {"another member's conversation", "DELETE", "/api/chat/conversations/A", token("C"), 404},
        {"an unknown conversation", "DELETE", "/api/chat/conversations/nobody", token("B"), 404},
        {"an unknown path", "DELETE", "/api/chat/elsewhere/A", token("B"), 404},
        {"a key the tree refuses", "DELETE", "/api/chat/conversations/a.b", token("B"), 400},
        {"a method not served", "GET", "/api/chat/conversations/A", token("B"), 404},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call(c.method, c.path, c.token), c.status);
        EXPECT_TRUE(value("users/B/conversations/A").is_object());
        EXPECT_TRUE(value("users/B/archived_conversations").is_null());
    }

    // Copied before the DELETE, so the archived row can be compared with it whole.
    const json row = value("users/B/conversations/A");
    EXPECT_EQ(call("DELETE", "/api/chat/conversations/A", token("B")), 200);
    EXPECT_TRUE(value("users/B/conversations/A").is_null());
    EXPECT_EQ(value("users/B/archived_conversations/A"), row);
    EXPECT_TRUE(value("users/A/conversations/B").is_object()) << "the other side keeps its row";
    EXPECT_TRUE(log.contains("refused a DELETE request"));
    for (const auto& uid : {"B", "C"}) EXPECT_FALSE(log.contains(token(uid))) << "a token in the log";
}

TEST_F(BackendRequestsTest, ClosingASupportGroupArchivesItTheSameWay) {
    member("B");
    ASSERT_FALSE(write("A", "groups/support-group-1", {{"owner", "A"}, {"name", "Help"}, {"members", {{"A", 1}, {"B", 1}}}}));
    // The "group" channel makes the group's id the recipient, and B, as a member, gets a row under
    // that id.
    ASSERT_FALSE(write("A", "users/A/messages/support-group-1/m1", textMessage("help", "group")));
    ASSERT_TRUE(value("users/B/conversations/support-group-1").is_object());

    EXPECT_EQ(call("PUT", "/supportapi/chat/groups/support-group-1", token("B")), 200);
    EXPECT_TRUE(value("users/B/conversations/support-group-1").is_null());
    EXPECT_TRUE(value("users/B/archived_conversations/support-group-1").is_object());
}

TEST_F(BackendRequestsTest, PercentEncodedIdsAreReadDecoded) {
    ASSERT_FALSE(write("A", "users/A/messages/B%20C/m1", textMessage("odd key")));  // the key itself holds "%20"
    ASSERT_FALSE(write("A", "users/A/messages/B C/m1", textMessage("spaced key")));
    ASSERT_TRUE(value("users/A/conversations/B C").is_object());
    // The path's "B%20C" decodes to "B C", so the spaced row is archived. Without decoding, the
    // row whose key literally holds "%20" would move instead.
    EXPECT_EQ(call("DELETE", "/api/chat/conversations/B%20C", token("A")), 200);
    EXPECT_TRUE(value("users/A/archived_conversations/B C").is_object());
    EXPECT_TRUE(value("users/A/conversations/B%20C").is_object());
}

}  // namespace
}  // namespace platform::chat_backend::test
