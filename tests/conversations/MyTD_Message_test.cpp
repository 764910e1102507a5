// The message record: its node shape in each serialisation mode, the local status that no dictionary
// touches, dictionaries that name only some parts, and the status and delivery tests.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Message.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

using nlohmann::json;

// Values differ between fields of a kind, so a mix-up shows: the times of details and media end in
// 123, 456 and 789. There is no "status" at the top level, because the local status is not part of
// the node; the ones under "recipients" belong to those members. Each recipient's key repeats its
// userId.
const json kNode = {
    {"details",
     {{"messageId", "m1"},
      {"conversationId", "c1"},
      {"conversation_type", "PRIVATE_GROUP"},
      {"message_type", "MEDIA"},
      {"senderId", "bob"},
      {"sender_fullname", "Bob Rossi"},
      {"timestamp_creation", 1700000000123},
      {"text", ""},
      {"timestamp_update", 1700000000456},
      {"availability_status", ""}}},
    {"media",
     {{"file_type", "PDF"},
      {"file_url", "https://files.example/m1.pdf"},
      {"file_size", "2 KB"},
      {"caption", "Ward rota"},
      {"thumbnail_url", "https://files.example/m1.jpg"},
      {"thumbnail_width", 400.0},
      {"thumbnail_height", 600.0},
      {"timestamp_update", 1700000000789}}},
    {"recipients",
     {{"ana", {{"userId", "ana"}, {"status", "READ"}, {"timestamp_update", 1700000001000}}},
      {"bob", {{"userId", "bob"}, {"status", "SENT"}, {"timestamp_update", 1700000002000}}}}},
};

MyTD_Message filled() {
    MyTD_Message message;
    message.setFromDictionary(kNode);
    return message;
}

// A Device whose signed-in member is "me", for the tests that ask who is logged in.
class MyTD_MessageTest : public ::testing::Test {
protected:
    // An empty userId stands for nobody logged in, and the token is then emptied as well, so the
    // credentials never hold a token without a member.
    void logIn(const std::string& userId) { phone_.credentials().set({userId, userId.empty() ? "" : "token"}); }

    platform::LogCapture quiet_;
    // The order of these members matters: phone_ is a reference into world_ and scope_ is built
    // from phone_, so the world must be built first and torn down last of the three.
    test::TestWorld world_;
    platform::Device& phone_ = world_.device("phone");
    platform::DeviceScope scope_{phone_};
};

TEST_F(MyTD_MessageTest, ANewMessageIsSendingWithEmptyPartsAndWritesNoStatus) {
    const MyTD_Message message;
    EXPECT_EQ(message.status, "SENDING");
    // Compared as text, which pins number types as well as values: times are written as 0,
    // thumbnail sizes as 0.0. The keys stand in alphabetical order because the JSON library sorts
    // them. The "SENDING" checked above appears nowhere in the text.
    EXPECT_EQ(message.getJson(DATA_FOR_DATABASE),
              R"({"details":{"availability_status":"","conversationId":"","conversation_type":"","messageId":"",)"
              R"("message_type":"","senderId":"","sender_fullname":"","text":"","timestamp_creation":0,)"
              R"("timestamp_update":0},"media":{"caption":"","file_size":"","file_type":"","file_url":"",)"
              R"("thumbnail_height":0.0,"thumbnail_url":"","thumbnail_width":0.0,"timestamp_update":0},)"
              R"("recipients":{}})");
}

struct ModeCase {
    std::string_view mode;
    std::vector<std::string> placeholders;  // JSON pointers written as the server-timestamp placeholder
};

TEST_F(MyTD_MessageTest, EachModeWritesTheStoredNodeWithThePlaceholderWhereThatModeStampsTheTime) {
    const std::vector<std::string> everyUpdate = {"/details/timestamp_update", "/media/timestamp_update",
                                                  "/recipients/ana/timestamp_update",
                                                  "/recipients/bob/timestamp_update"};
    // Creation stamps what an update stamps plus the creation time, five places instead of four.
    // An update must leave timestamp_creation as the stored number, or an edited message would get
    // a new creation time.
    std::vector<std::string> creation = everyUpdate;
    creation.push_back("/details/timestamp_creation");
    const ModeCase cases[] = {
        {DATA_FOR_DATABASE, {}},
        {DATA_FOR_SERVER_CREATION, creation},
        {DATA_FOR_SERVER_UPDATE, everyUpdate},
        {DATA_FOR_SERVER_USER_WRITING, {}},
        {DATA_FOR_SERVER_INVITATION_CREATED, {}},
        {DATA_FOR_SERVER_INVITATION_ACCEPTED, {}},
        {"ANY_OTHER_MODE", {}},
    };
    MyTD_Message message = filled();
    // A status other than the initial one is set, so that writing it in some mode would add a key
    // that the expected node lacks.
    message.status = "READ";
    for (const ModeCase& test : cases) {
        json expected = kNode;
        for (const std::string& pointer : test.placeholders) {
            // Replaces the number by an object that the server turns into its own time when it
            // writes. For an update, /media/timestamp_update changes from 1700000000789 to {".sv":
            // "timestamp"}, while /details/timestamp_creation stays 1700000000123.
            expected[json::json_pointer(pointer)] = {{".sv", "timestamp"}};
        }
        EXPECT_EQ(message.getDictionary(test.mode), expected) << test.mode;
    }
}

struct PartialCase {
    const char* name;
    json dictionary;
    // The parts the dictionary changes, as they read afterwards; the others keep kNode's.
    json changed;
};

TEST_F(MyTD_MessageTest, ADictionaryChangesOnlyThePartsItNamesAndNeverTheLocalStatus) {
    const json reader = {{"userId", "cyd"}, {"status", "RECEIVED"}, {"timestamp_update", 7}};
    // A part that is named is replaced as a whole, not merged field by field: "recipients only"
    // leaves cyd alone and drops ana and bob, and the two fields given for the details reset the
    // other eight. A part of the wrong JSON type, such as the text "null" or an array, leaves the
    // stored part as it was.
    const PartialCase cases[] = {
        {"nothing", json::object(), json::object()},
        {"recipients only", {{"recipients", {{"cyd", reader}}}}, {{"recipients", {{"cyd", reader}}}}},
        {"details without conversation_type: the details reset, so it reads \"\"",
         {{"details", {{"messageId", "m1"}, {"text", "edited"}}}},
         {{"details",
           {{"messageId", "m1"},
            {"conversationId", ""},
            {"conversation_type", ""},
            {"message_type", ""},
            {"senderId", ""},
            {"sender_fullname", ""},
            {"timestamp_creation", 0},
            {"text", "edited"},
            {"timestamp_update", 0},
            {"availability_status", ""}}}}},
        {"a part that is no mapping counts as absent", {{"media", "null"}, {"recipients", json::array()}}, json::object()},
        {"a status key is not the local status", {{"status", "FAILED"}}, json::object()},
    };
    for (const PartialCase& test : cases) {
        MyTD_Message message = filled();
        // "READ" differs from the initial "SENDING" and from the "FAILED" in the last case, so
        // both a reset and a takeover from the dictionary would be noticed.
        message.status = "READ";
        message.setFromDictionary(test.dictionary);
        json expected = kNode;
        // update() replaces whole top-level keys without merging inside them, which is the same
        // rule the message follows for its parts.
        expected.update(test.changed);
        EXPECT_EQ(message.getDictionary(DATA_FOR_DATABASE), expected) << test.name;
        EXPECT_EQ(message.status, "READ") << test.name;
    }
}

struct RecipientsCase {
    const char* name;
    std::string loggedUser;  // "" for nobody
    std::vector<std::pair<std::string, std::string>> statuses;  // user id, status
    bool received;
    bool readByAll;
};

TEST_F(MyTD_MessageTest, DeliveryTestsReadTheOthersEntriesAndSkipTheLoggedUsersOwn) {
    // The two tests treat the member's own entry differently. isReceived is true as soon as one
    // entry, the own one included, says RECEIVED; isReadByAll asks whether the entries of the
    // others say READ and is true when there are none. With me RECEIVED and ana READ both are
    // true; with ana RECEIVED and bob READ only isReceived is.
    const RecipientsCase cases[] = {
        {"no entries", "me", {}, false, true},
        {"one read, one pending", "me", {{"ana", "READ"}, {"bob", "PENDING"}}, false, false},
        {"the others read, my own entry sent", "me", {{"ana", "READ"}, {"me", "SENT"}}, false, true},
        {"a read entry is not a received one", "me", {{"ana", "READ"}, {"bob", "READ"}}, false, true},
        {"one received", "me", {{"ana", "RECEIVED"}, {"bob", "READ"}}, true, false},
        {"received is exact text", "me", {{"ana", "received"}}, false, false},
        {"my own entry is received, not skipped by isReceived", "me", {{"me", "RECEIVED"}, {"ana", "READ"}}, true, true},
        {"nobody logged in: every entry is another member's", "", {{"me", "SENT"}, {"ana", "READ"}}, false, false},
    };
    for (const RecipientsCase& test : cases) {
        // Has to come before the two tests below, since isReadByAll asks who is logged in when it
        // is called.
        logIn(test.loggedUser);
        MyTD_Message message;
        for (const auto& [userId, status] : test.statuses) {
            MyTD_Message_Recipient recipient;
            recipient.setFromDictionary({{"userId", userId}, {"status", status}});
            message.recipients.insertUpdateRecipient(recipient);
        }
        EXPECT_EQ(message.isReceived(), test.received) << test.name;
        EXPECT_EQ(message.isReadByAll(), test.readByAll) << test.name;
    }
}

TEST_F(MyTD_MessageTest, LocalStatusTestsAndTheSenderTest) {
    struct StatusCase {
        const char* status;
        bool sending, sent, failed;
    };
    // The three tests compare exact text and do not cover all statuses: RECEIVED, READ and the
    // lower-case "sent" answer false to each of them.
    const StatusCase statuses[] = {
        {"SENDING", true, false, false}, {"SENT", false, true, false},  {"FAILED", false, false, true},
        {"RECEIVED", false, false, false}, {"READ", false, false, false}, {"sent", false, false, false},
    };
    for (const StatusCase& test : statuses) {
        MyTD_Message message;
        message.status = test.status;
        EXPECT_EQ(message.isSending(), test.sending) << test.status;
        EXPECT_EQ(message.isSent(), test.sent) << test.status;
        EXPECT_EQ(message.isStatusFailed(), test.failed) << test.status;
    }

    struct SenderCase {
        const char* loggedUser;
        const char* senderId;
        bool mine;
    };
    // The third pair is the one that a plain comparison of ids would get wrong: with nobody logged
    // in, an empty senderId equals the empty user id, yet the message is not mine.
    const SenderCase senders[] = {{"me", "me", true}, {"me", "bob", false}, {"", "", false}, {"", "me", false}};
    for (const SenderCase& test : senders) {
        logIn(test.loggedUser);
        MyTD_Message message;
        message.details.senderId = test.senderId;
        EXPECT_EQ(message.isSentByMe(), test.mine) << test.loggedUser << " / " << test.senderId;
    }
}

TEST_F(MyTD_MessageTest, DetailsAccessors) {
    struct AvailabilityCase {
        const char* availability;
        bool available;
    };
    // Exactly "DISABLED" hides a message. Empty text, "ENABLED" and the lower-case "disabled" all
    // leave it available.
    for (const AvailabilityCase& test : {AvailabilityCase{"DISABLED", false}, AvailabilityCase{"", true},
                                         AvailabilityCase{"ENABLED", true}, AvailabilityCase{"disabled", true}}) {
        MyTD_Message_Details details;
        details.availability_status = test.availability;
        EXPECT_EQ(details.isStatusAvailable(), test.available) << test.availability;
    }

    MyTD_Message_Details details;
    // The AsDate accessors cut the milliseconds off and never round up: 1700000000999 gives
    // 1700000000000, and 1999 gives 1000, not 2000.
    details.timestamp_creation = 1700000000999;
    details.timestamp_update = 1999;
    EXPECT_EQ(details.timestamp_creation_AsDate(), 1700000000000);
    EXPECT_EQ(details.timestamp_update_AsDate(), 1000);
}

}  // namespace
}  // namespace tandivo
