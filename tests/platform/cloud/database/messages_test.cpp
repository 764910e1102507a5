/*
 * Checks the JSON form of the messages between client and server, in both directions. Valid
 * messages are written, turned into text, parsed and read back, and must come out the same;
 * malformed ones must give an error result.
 */
#include <gtest/gtest.h>

#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// Takes the result without looking at ok(), so pass only values that convert. The fixed second
// argument keeps the trees the same from run to run.
NodePtr node(const json& value) { return *Node::fromJson(value, 1765584000000).value; }

template <class Message, class Read>
void expectRoundTrip(const Message& message, Read read) {
    // Comparing the two JSON forms needs no equality on the messages, some of which hold their
    // content behind pointers. A failed ASSERT leaves only this helper, so the caller's loop goes
    // on to the next message.
    const json written = toJson(message);
    auto back = read(json::parse(written.dump()));
    ASSERT_TRUE(back.ok()) << written.dump();
    EXPECT_EQ(back.value->index(), message.index());
    EXPECT_EQ(toJson(*back.value), written);
}

TEST(DatabaseMessagesTest, EveryMessageSurvivesJson) {
    // Mixes number kinds, text, null, a boolean and a ".sv" placeholder. Client messages carry it
    // as raw JSON, server messages as the tree node() makes of it.
    const json value = {{"a", {1, 2.5, "x", nullptr, true}}, {"t", {{".sv", "timestamp"}}}};
    const ClientMessage clientMessages[] = {
        CredentialsMessage{"c9f2", "u1", "token"},
        ListenMessage{7, "/a/b", {{"orderBy", "child"}, {"child", "/time"}, {"limitLast", 3}}},
        UnlistenMessage{7},
        PutMessage{8, "/a", value},
        MergeMessage{9, "/", {{"a/b", 1}, {"c", value}}},
        CompareAndSetMessage{10, "/n", nullptr, 1},
        OnDisconnectMessage{11, OnDisconnectMessage::Kind::Merge, "/p", {{"x", nullptr}}},
        OnDisconnectMessage{12, OnDisconnectMessage::Kind::Cancel, "/p", nullptr},
    };
    for (const auto& message : clientMessages) expectRoundTrip(message, clientMessageFromJson);

    const ServerMessage serverMessages[] = {
        ServerTimeMessage{1765584000000},
        AckMessage{8, std::nullopt, std::nullopt},
        AckMessage{10, databaseError(DatabaseError::DataStale, "moved on"), json(41)},
        DataMessage{7, {{"/a/b", node(value)}, {"/c", Node::null()}}},
        WindowMessage{7, true, std::make_shared<const WindowChange>(WindowChange{{{"/a/m1", node(value)}}, {}})},
        WindowMessage{7, false, std::make_shared<const WindowChange>(WindowChange{{{"/a/m2", Node::integer(2)}}, {"m1"}})},
        ListenRevokedMessage{7, databaseError(DatabaseError::PermissionDenied, "no")},
    };
    for (const auto& message : serverMessages) expectRoundTrip(message, serverMessageFromJson);
}

TEST(DatabaseMessagesTest, UnreadableMessagesAreRefused) {
    // One defect each: a request id that is text, an unknown type, an unknown kind, an array
    // instead of an object, and a listen without its path.
    for (const char* text : {R"({"type":"put","requestId":"one","path":"/a","data":1})", R"({"type":"teleport"})",
                             R"({"type":"onDisconnect","requestId":1,"kind":"explode","path":"/","data":null})", "[1,2]",
                             R"({"type":"listen","listenId":1})"}) {
        auto message = clientMessageFromJson(json::parse(text));
        ASSERT_FALSE(message.ok()) << text;
        EXPECT_EQ(message.error->code, static_cast<int>(DatabaseError::InvalidArgument));
    }
    EXPECT_FALSE(serverMessageFromJson(json::parse(R"({"type":"ack"})")).ok());
    // The fields around it are in order; the key "b.c" is what the tree refuses.
    EXPECT_FALSE(serverMessageFromJson(json::parse(R"({"type":"data","listenId":0,"puts":[{"path":"/a","data":{"b.c":1}}]})")).ok())
        << "data that makes no tree";
}

}  // namespace
}  // namespace platform::cloud
