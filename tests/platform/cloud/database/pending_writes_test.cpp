/*
 * Checks the index of unanswered writes, which tells for a location which requests touch it and
 * whether one of them determines its whole value. The test adds four requests, queries locations
 * around them, then removes two and queries again.
 */
#include "platform/cloud/database/detail/pending_writes.h"

#include <gtest/gtest.h>

#include "tests/platform/cloud/database/tree_values.h"

namespace platform::cloud {
namespace {

using tandivo::test::path;

// The value is 1 throughout, since these tests look only at where the writes are.
NodePuts puts(std::initializer_list<const char*> paths) {
    NodePuts all;
    for (const char* written : paths) all.emplace_back(path(written), Node::integer(1));
    return all;
}

TEST(PendingWritesTest, AReadFindsTheWritesOnAndBelowItInRequestOrder) {
    DatabasePendingWrites pending;
    pending.add(1, puts({"chats/c1/messages/m1"}));
    pending.add(2, puts({"chats/c1"}));
    pending.add(3, puts({"chats/c1/messages/m2", "users/u1/last"}));  // one request, two places
    pending.add(4, puts({"users/u2"}));
    struct Case {
        const char* read;
        std::vector<uint64_t> touching;
        bool covers;
    };
    // A write at or above the location read covers it; one below only touches it. So
    // chats/c1/messages/m1 has request 1 on it and 2 above it, while 3, at its sibling m2, does
    // not count.
    const Case cases[] = {
        {"chats/c1/messages", {1, 2, 3}, true},   // below it (1, 3) and above it (2)
        {"chats/c1/messages/m1", {1, 2}, true},
        {"chats/c1/messages/m1/text", {1, 2}, true},
        {"chats/c2", {}, false},
        {"chats", {1, 2, 3}, false},              // only below: not known whole
        {"users", {3, 4}, false},
        {"users/u1/last", {3}, true},
        {"", {1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pending.touching(path(c.read)), c.touching) << c.read;
        EXPECT_EQ(pending.covers(path(c.read)), c.covers) << c.read;
        EXPECT_EQ(pending.touches(path(c.read)), !c.touching.empty()) << c.read;
    }

    // An answered request no longer counts, and its emptied branches go with it.
    pending.remove(2, puts({"chats/c1"}));
    // Removal names the same places as the add. Left are request 1, below chats/c1/messages and so
    // not covering it, and request 4 at users/u2, which keeps users touched though users/u1 no
    // longer is.
    pending.remove(3, puts({"chats/c1/messages/m2", "users/u1/last"}));
    EXPECT_EQ(pending.touching(path("chats/c1/messages")), std::vector<uint64_t>{1});
    EXPECT_FALSE(pending.covers(path("chats/c1/messages")));
    EXPECT_FALSE(pending.touches(path("users/u1")));
    EXPECT_TRUE(pending.touches(path("users")));
}

}  // namespace
}  // namespace platform::cloud
