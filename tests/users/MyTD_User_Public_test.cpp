// The user records: the merge rules of every public and private part, the serialisation modes, the
// holders, the search copy and the display helpers.
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/json.h"
#include "tests/support/test_world.h"
#include "users/MyTD_User.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Fills a fresh record of the named kind from the dictionary and answers its DATA_FOR_DATABASE dictionary.
template <class Record>
json filled(const json& dictionary) {
    // The record starts from its defaults, so a key the merge skips shows up as its default value.
    // The database mode is used because it writes times as plain numbers, which can be compared
    // with the input.
    Record record;
    record.setFromDictionary(dictionary);
    return record.getDictionary(DATA_FOR_DATABASE);
}

// Each instantiation of filled has the same signature, which lets one table drive seven record
// types. A case must use these exact names, since at() throws on any other.
const std::map<std::string, std::function<json(const json&)>> kFill = {
    {"public details", filled<MyTD_User_Public_Details>},
    {"public status", filled<MyTD_User_Public_Status>},
    {"public counters", filled<MyTD_User_Public_Counters>},
    {"private details", filled<MyTD_User_Private_Details>},
    {"private counters", filled<MyTD_User_Private_Counters>},
    {"conversation row", filled<MyTD_User_Private_Conversation>},
    {"post row", filled<MyTD_User_Private_Post>},
};

// One dictionary merged into a fresh record. The expected part may be partial: keys it leaves out
// are not compared.
struct MergeCase {
    const char* record;
    const char* what;
    json dictionary;
    json expected;  // the keys to check in the filled record
};

TEST(MyTD_User_Records, MergeRulesOfEveryPart) {
    // The rules depend on the kind of field. An identifier of "NULL", "null" or "NuLl" is skipped
    // and stays empty, while a first name of "null" is kept as text. A timestamp given as the
    // string "1700" has the wrong type and leaves 0. An empty or blank text is taken as it is.
    const MergeCase cases[] = {
        {"public details", "identifier null in capitals, text null, timestamp 0",
         {{"userId", "NULL"}, {"firstname", "null"}, {"timestamp_update", 0}},
         {{"userId", ""}, {"firstname", "null"}, {"timestamp_update", 0}, {"lastname", ""}}},
        {"public details", "values taken as they are",
         {{"userId", "u1"}, {"lastname", ""}, {"email", "ana@example.com"}, {"timestamp_creation", 1700},
          {"availability_status", "DISABLED"}, {"nickname", "  "}},
         {{"userId", "u1"}, {"lastname", ""}, {"email", "ana@example.com"}, {"timestamp_creation", 1700},
          {"availability_status", "DISABLED"}, {"nickname", "  "}}},
        {"public details", "a value of another type counts as missing",
         {{"firstname", 5}, {"timestamp_update", "1700"}}, {{"firstname", ""}, {"timestamp_update", 0}}},
        {"public details", "unknown keys are ignored", {{"Firstname", "Ana"}, {"phone", "123"}},
         {{"firstname", ""}}},
        {"public status", "0 is no time", {{"last_online_timestamp", 0}}, {{"last_online_timestamp", 0}}},
        {"public status", "a time", {{"last_online_timestamp", 1234}}, {{"last_online_timestamp", 1234}}},
        {"public counters", "counters and update time",
         {{"counter_post_likes", 5}, {"counter_post_created", 0}, {"timestamp_update", 9}},
         {{"counter_post_likes", 5}, {"counter_post_created", 0}, {"counter_public_messages_sent", 0},
          {"timestamp_update", 9}}},
        {"private details", "texts as they are", {{"language", "ITALIAN"}, {"push_token", "null"}},
         {{"language", "ITALIAN"}, {"push_token", "null"}}},
        {"private counters", "counters", {{"counter_private_messages_sent", 3}},
         {{"counter_private_messages_sent", 3}, {"counter_private_conversation_created", 0}}},
        {"conversation row", "identifier null, watermark 0 taken, no notification switch",
         {{"conversationId", "null"}, {"last_message_read_timestamp", 0}, {"timestamp_joined", 0}},
         {{"conversationId", ""}, {"last_message_read_timestamp", 0}, {"timestamp_joined", 0},
          {"status_notifications", ""}, {"last_message_readId", ""}}},
        {"conversation row", "a full row",
         {{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}, {"status", "OPEN"},
          {"status_notifications", "ENABLED"}, {"last_message_readId", "m9"}, {"last_message_read_timestamp", 90}},
         {{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}, {"status", "OPEN"},
          {"status_notifications", "ENABLED"}, {"last_message_readId", "m9"}, {"last_message_read_timestamp", 90}}},
        {"post row", "defaults of a new row", json::object(),
         {{"postId", ""}, {"status", ""}, {"like", "NO"}, {"visualized", "NO"}, {"preview_visualized", "NO"}}},
        {"post row", "identifier null in mixed case", {{"postId", "NuLl"}, {"like", "YES"}},
         {{"postId", ""}, {"like", "YES"}}},
    };
    for (const MergeCase& c : cases) {
        const json written = kFill.at(c.record)(c.dictionary);
        for (const auto& [key, value] : c.expected.items()) {
            // A key missing from the written dictionary reads as json null. No expected value is
            // null, so a missing key fails the comparison instead of passing unnoticed.
            EXPECT_EQ(written.value(key, json()), value) << c.record << ", " << c.what << ": " << key;
        }
    }
}

// An empty dictionary leaves the defaults in place, and these must still be written as empty
// texts, zeros or "NO" rather than left out. The sizes count the keys of each record, so adding or
// removing a written field means changing its number here.
TEST(MyTD_User_Records, EveryKeyIsWrittenAfterReset) {
    const std::pair<const char*, size_t> sizes[] = {
        {"public details", 14}, {"public status", 1}, {"public counters", 6}, {"private details", 2},
        {"private counters", 4}, {"conversation row", 9}, {"post row", 6},
    };
    for (const auto& [record, size] : sizes) EXPECT_EQ(kFill.at(record)(json::object()).size(), size) << record;
}

// With placeholder false, the key must still be present but hold something other than the server
// placeholder.
struct ModeCase {
    const char* record;
    std::string_view mode;
    const char* key;
    bool placeholder;
};

TEST(MyTD_User_Records, TimestampsBecomeThePlaceholderOnlyInTheirModes) {
    // The times are set directly, without the merge, and none is 0. Each record below is then
    // written in several modes without being filled again.
    MyTD_User_Public_Details details;
    details.timestamp_creation = 100;
    details.timestamp_update = 200;
    MyTD_User_Public_Status status;
    status.last_online_timestamp = 300;
    MyTD_User_Private_Conversation conversation;
    conversation.timestamp_invited = 10;
    conversation.timestamp_joined = 20;
    conversation.timestamp_update = 30;
    MyTD_User_Private_Post post;
    post.timestamp_update = 40;
    MyTD_User_Private_Counters privateCounters;
    privateCounters.timestamp_update = 50;
    // The lambdas hold the records by reference and give their getDictionary methods one
    // signature, so a case can pick a record by name.
    const std::map<std::string, std::function<json(std::string_view)>> write = {
        {"details", [&](std::string_view mode) { return details.getDictionary(mode); }},
        {"status", [&](std::string_view mode) { return status.getDictionary(mode); }},
        {"conversation", [&](std::string_view mode) { return conversation.getDictionary(mode); }},
        {"post", [&](std::string_view mode) { return post.getDictionary(mode); }},
        {"private counters", [&](std::string_view mode) { return privateCounters.getDictionary(mode); }},
    };
    // An update replaces timestamp_update but keeps timestamp_creation at 100, whereas a creation
    // replaces both. In a conversation row the times of invitation and joining stay 10 and 20 even
    // on creation, and the database mode keeps the plain numbers.
    const ModeCase cases[] = {
        {"details", DATA_FOR_SERVER_UPDATE, "timestamp_update", true},
        {"details", DATA_FOR_SERVER_UPDATE, "timestamp_creation", false},
        {"details", DATA_FOR_SERVER_CREATION, "timestamp_update", true},
        {"details", DATA_FOR_SERVER_CREATION, "timestamp_creation", true},
        {"details", DATA_FOR_DATABASE, "timestamp_update", false},
        {"details", DATA_FOR_DATABASE, "timestamp_creation", false},
        {"status", DATA_FOR_SERVER_UPDATE, "last_online_timestamp", true},
        {"status", DATA_FOR_SERVER_CREATION, "last_online_timestamp", true},
        {"status", DATA_FOR_DATABASE, "last_online_timestamp", false},
        {"conversation", DATA_FOR_SERVER_UPDATE, "timestamp_update", true},
        {"conversation", DATA_FOR_SERVER_CREATION, "timestamp_invited", false},
        {"conversation", DATA_FOR_SERVER_CREATION, "timestamp_joined", false},
        {"post", DATA_FOR_SERVER_UPDATE, "timestamp_update", true},
        {"post", DATA_FOR_DATABASE, "timestamp_update", false},
        {"private counters", DATA_FOR_SERVER_UPDATE, "timestamp_update", true},
    };
    for (const ModeCase& c : cases) {
        const json written = write.at(c.record)(c.mode);
        // The check has to stop the test, because operator[] on a const json must not be used with
        // a key that is absent.
        ASSERT_TRUE(written.contains(c.key)) << c.record << " " << c.mode << " " << c.key;
        // Comparing the result of the equality with the flag covers both directions: a placeholder
        // where a number belongs fails just like a number where the placeholder belongs.
        EXPECT_EQ(written[c.key] == serverTimestampPlaceholder(), c.placeholder)
            << c.record << " in " << c.mode << ": " << c.key << " = " << written[c.key];
    }

    // The private details hold no time, so the three modes must give the same dictionary. It is
    // compared whole, which also rules out extra keys.
    MyTD_User_Private_Details privateDetails;
    privateDetails.language = "FRENCH";
    for (std::string_view mode : {DATA_FOR_DATABASE, DATA_FOR_SERVER_CREATION, DATA_FOR_SERVER_UPDATE}) {
        EXPECT_EQ(privateDetails.getDictionary(mode), json({{"language", "FRENCH"}, {"push_token", ""}})) << mode;
    }
}

TEST(MyTD_User_Records, HoldersChangeOnlyThePartsTheDictionaryNames) {
    MyTD_User_Public userPublic;
    // The first call names details and counters, the second only status and an unknown key. The
    // checks after them show that a part absent from the second dictionary keeps its values: "Ana"
    // and 4 survive.
    userPublic.setFromDictionary({{"details", {{"userId", "u1"}, {"firstname", "Ana"}}},
                                  {"counters", {{"counter_post_likes", 4}}}});
    userPublic.setFromDictionary({{"status", {{"last_online_timestamp", 77}}}, {"unknown", 1}});
    EXPECT_EQ(userPublic.status.last_online_timestamp, 77);
    EXPECT_EQ(userPublic.details.firstname, "Ana");
    EXPECT_EQ(userPublic.counters.counter_post_likes, 4);

    MyTD_User user("u1");
    // The dictionary nests as the user does, with public and private parts and their records
    // below. The conversations are keyed by id, and "c1" must become one element. The top-level
    // userId must not replace the one given to the constructor.
    user.setFromDictionary({{"public", {{"details", {{"lastname", "Rossi"}}}}},
                            {"private", {{"details", {{"language", "ITALIAN"}}},
                                         {"conversations", {{"c1", {{"conversationId", "c1"}}}}}}},
                            {"userId", "intruder"}});
    EXPECT_EQ(user.userId, "u1") << "the user id belongs to the device";
    EXPECT_EQ(user.userPublic->details.lastname, "Rossi");
    EXPECT_EQ(user.userPrivate->details.language, "ITALIAN");
    ASSERT_EQ(user.userPrivate->conversations.elements.size(), 1u);
    // Resetting empties the parts but leaves them in place, since userPublic is dereferenced right
    // after it.
    user.reset();
    EXPECT_EQ(user.userId, "u1") << "reset leaves the user id";
    EXPECT_EQ(user.userPublic->details.lastname, "");

    // The user id is not among the written keys, so whoever stores this dictionary has to know
    // from elsewhere whose it is. The parts are written even for a new user with nothing filled
    // in.
    const json written = MyTD_User("u2").getDictionary(DATA_FOR_DATABASE);
    EXPECT_FALSE(written.contains("userId"));
    EXPECT_EQ(written["private"].size(), 4u);
    EXPECT_EQ(written["public"].size(), 3u);
}

TEST(MyTD_User_Records, MembersAreEqualByNamesAndUserId) {
    MyTD_User a("u1");
    a.userPublic->details.firstname = "Ana";
    a.userPublic->details.lastname = "Rossi";
    // The copy needs parts of its own. Were they shared, the edits through b below would appear in
    // a as well, and the two users would still compare equal.
    MyTD_User b = a;
    b.userPublic->details.email = "other@example.com";
    b.userPublic->details.city = "Roma";
    b.userPrivate->details.language = "GERMAN";
    EXPECT_TRUE(a.isEqualToUser(b)) << "other fields do not count";
    EXPECT_NE(a, b) << "== compares every field";
    // The names still match here, so the user id alone makes the two members different.
    b.userId = "u2";
    EXPECT_FALSE(a.isEqualToUser(b));

    // The method of the same name on the details is stricter than the one on the user: it ignores
    // the city but compares the e-mail. The two cannot stand in for each other.
    MyTD_User_Public_Details details = a.userPublic->details;
    MyTD_User_Public_Details sameProfile = details;
    sameProfile.city = "Milano";
    EXPECT_TRUE(details.isEqualToUser(sameProfile));
    sameProfile.email = "x@example.com";
    EXPECT_FALSE(details.isEqualToUser(sameProfile)) << "the details also compare the e-mail";
}

TEST(MyTD_User_Records, DetailsCopyTakesEveryField) {
    MyTD_User_Public_Details source;
    // Each of the 14 fields gets a value other than its default. A field that copy() forgets would
    // stay at its default in the target and break the equality; a new field needs a value here to
    // be covered.
    source.setFromDictionary({{"userId", "u1"}, {"firstname", "Ana"}, {"lastname", "Rossi"}, {"nickname", "ar"},
                              {"email", "a@example.com"}, {"details", "x"}, {"specialization", "GENERIC_ID"},
                              {"affiliation", "Uni"}, {"city", "Roma"}, {"image_url", "i"}, {"thumbnail_url", "t"},
                              {"timestamp_creation", 1}, {"timestamp_update", 2}, {"availability_status", "DISABLED"}});
    MyTD_User_Public_Details target;
    target.copy(source);
    EXPECT_EQ(target, source);
}

TEST(MyTD_User_Records, DisplayHelpers) {
    // The names are joined with one space and nothing is trimmed. A missing last name leaves "Ana
    // " with its trailing space, and two empty names give a single space, so the result is not
    // empty even for a nameless member.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {"Ana", "Rossi", "Ana Rossi"}, {"Ana", "", "Ana "}, {"", "", " "}, {" Ana", "Rossi ", " Ana Rossi "}};
    for (const auto& [first, last, full] : names) {
        MyTD_User_Public_Details details;
        details.firstname = first;
        details.lastname = last;
        EXPECT_EQ(details.fullname(), full);
    }
    // Only the exact text "DISABLED" makes a member unavailable. Lower case or a trailing space
    // does not match, and a member without a status counts as available.
    const std::pair<const char*, bool> statuses[] = {
        {"", true}, {"ENABLED", true}, {"disabled", true}, {"DISABLED ", true}, {"DISABLED", false}};
    for (const auto& [status, available] : statuses) {
        MyTD_User_Public_Details details;
        details.availability_status = status;
        EXPECT_EQ(details.isStatusAvailable(), available) << '"' << status << '"';
    }
    // The date helpers cut to the whole second but stay in milliseconds: 1999 becomes 1000, not
    // 2000 as rounding would give, and 2001 becomes 2000.
    MyTD_User_Public_Details details;
    details.timestamp_creation = 1999;
    details.timestamp_update = 1'700'000'000'999;
    MyTD_User_Public_Status status;
    status.last_online_timestamp = 2001;
    EXPECT_EQ(details.timestamp_creation_AsDate(), 1000);
    EXPECT_EQ(details.timestamp_update_AsDate(), 1'700'000'000'000);
    EXPECT_EQ(status.last_online_timestamp_AsDate(), 2000);
}

TEST(MyTD_User_Records, CounterRecordsMergeOneCounterAtATime) {
    MyTD_User_Public_Counters counters;
    counters.setFromDictionary({{"counter_post_likes", 5}, {"timestamp_update", 100}});
    // The returned flag says whether the name is known, not whether the value changed. Setting
    // timestamp_update to 0 answers true and yet leaves 100, while an unknown name answers false.
    EXPECT_TRUE(counters.setSingleCounter("counter_post_likes", 6));
    EXPECT_TRUE(counters.setSingleCounter("timestamp_update", 0));
    EXPECT_FALSE(counters.setSingleCounter("counter_unknown", 1));
    EXPECT_EQ(counters.counter_post_likes, 6);
    EXPECT_EQ(counters.timestamp_update, 100) << "a time of 0 replaces nothing";
    MyTD_User_Private_Counters privateCounters;
    EXPECT_TRUE(privateCounters.setSingleCounter("counter_private_conversation_created", 2));
    EXPECT_EQ(privateCounters.counter_private_conversation_created, 2);
}

// The search copy looks the specialization's name up in the current Device's table.
class SearchCopyTest : public ::testing::Test {
protected:
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the scope ends while the device and the world it depends on still exist.
    TestWorld world_;
    std::shared_ptr<platform::Device> device_ = world_.devicePtr("phone");
    platform::DeviceScope scope_{*device_};
};

TEST_F(SearchCopyTest, NamesLowerCasedAndStrippedSpecializationByNameTimeAsPlaceholder) {
    MyTD_User_Public_Details details;
    // The input mixes capitals, accented letters and leading or trailing spaces, tabs and line
    // breaks, to show that both the lower-casing and the stripping reach "Élodie" and
    // "Università".
    details.setFromDictionary({{"userId", "U1"}, {"firstname", "  Élodie\n"}, {"lastname", "ROSSI"},
                               {"nickname", "Lo"}, {"email", "e@example.com"}, {"details", "text"},
                               {"specialization", "GENERIC_ID"}, {"affiliation", " Università\t"},
                               {"city", "\r\nMILANO  "}, {"image_url", "https://x"}, {"timestamp_update", 55},
                               {"timestamp_creation", 44}});
    // The whole dictionary is compared, so it also proves what stays out of the search copy:
    // nickname, e-mail, details text, picture address and creation time. The user id keeps its
    // capital, and the 55 of timestamp_update gives way to the placeholder.
    EXPECT_EQ(details.getDictionaryForUserSearch(),
              json({{"userId", "U1"},
                    {"firstname", "élodie"},
                    {"lastname", "rossi"},
                    {"specialization", "tutte"},
                    {"city", "milano"},
                    {"affiliation", "università"},
                    {"availability_status", ""},
                    {"timestamp_update", serverTimestampPlaceholder()}}));
    // The table's own spelling has a capital; the lower case "tutte" above is made for the search
    // copy alone.
    EXPECT_EQ(details.getSpecializationName(), "Tutte");

    // An id without a name gives an empty text, not the raw id, so the id does not end up among
    // the searchable words.
    details.specialization = "NOT_IN_THE_TABLE";
    details.availability_status = "DISABLED";
    const json unknown = details.getDictionaryForUserSearch();
    EXPECT_EQ(unknown["specialization"], "") << "an id the table does not know";
    // The status is lower-cased like the other texts. Code that reads it from the search copy has
    // to compare with "disabled", a form that isStatusAvailable does not treat as unavailable.
    EXPECT_EQ(unknown["availability_status"], "disabled");
}

}  // namespace
}  // namespace tandivo::test
