// The record machinery on a fixture shaped like the conversation node: details with every field kind,
// counters, a members collection keyed by "userId", a summary kept only on the device, a local status.
#include <map>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_Record.h"
#include "core/MyTD_RecordCollection.h"
#include "platform/foundation/log.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;

struct Sample_Details : MyTD_Record<Sample_Details> {
    std::string itemId;
    std::string title;
    std::string with_admin = "ENABLED";
    std::optional<std::string> postId;
    std::string push_token;
    int64_t sequence = 0;
    double thumbnail_width = 0;
    int64_t timestamp_creation = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<Sample_Details>& descriptor() {
        using R = Sample_Details;
        static const MyTD_RecordDescriptor<R> described("Sample_Details", MyTD_RecordKind::Field, {
            record::identifier("itemId", &R::itemId),
            record::text("title", &R::title),
            record::text("with_admin", &R::with_admin),
            record::identifier("postId", &R::postId).keptOnReset(),
            record::text("push_token", &R::push_token).secret(),
            record::number("sequence", &R::sequence),
            record::number("thumbnail_width", &R::thumbnail_width),
            record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
            record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
        });
        return described;
    }
    bool operator==(const Sample_Details&) const = default;
};

struct Sample_Counters : MyTD_Record<Sample_Counters> {
    int64_t counter_messages = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<Sample_Counters>& descriptor() {
        using R = Sample_Counters;
        static const MyTD_RecordDescriptor<R> described =
            MyTD_RecordDescriptor<R>("Sample_Counters", MyTD_RecordKind::Field, {
                record::counter("counter_messages", &R::counter_messages),
                record::timestamp("timestamp_update", &R::timestamp_update, kStampedOnCreationAndUpdate),
            }).tracingKeyPositions();
        return described;
    }
    bool operator==(const Sample_Counters&) const = default;
};

struct Sample_Member : MyTD_Record<Sample_Member> {
    std::string userId;
    std::string status;
    int64_t timestamp_lastWriting = 0;
    int64_t timestamp_status_update = 0;
    int64_t timestamp_invited = 0;
    int64_t timestamp_joined = 0;

    static const MyTD_RecordDescriptor<Sample_Member>& descriptor() {
        using R = Sample_Member;
        using M = MyTD_RecordMode;
        static const MyTD_RecordDescriptor<R> described("Sample_Member", MyTD_RecordKind::Field, {
            record::identifier("userId", &R::userId),
            record::text("status", &R::status),
            record::timestamp("timestamp_lastWriting", &R::timestamp_lastWriting, {M::ServerUserWriting}).notCopied(),
            record::timestamp("timestamp_status_update", &R::timestamp_status_update,
                              {M::ServerUpdate, M::ServerCreation, M::ServerInvitationCreated,
                               M::ServerInvitationAccepted}),
            record::timestamp("timestamp_invited", &R::timestamp_invited,
                              {M::ServerInvitationCreated, M::ServerCreation}),
            record::timestamp("timestamp_joined", &R::timestamp_joined,
                              {M::ServerInvitationAccepted, M::ServerCreation}),
        });
        return described;
    }
    bool operator==(const Sample_Member&) const = default;
};

struct Sample_Members : MyTD_RecordCollection<Sample_Members, Sample_Member, &Sample_Member::userId> {
    static constexpr std::string_view kRecordName = "Sample_Members";
    int64_t getMaxTimestampUpdate() const { return getMaxOf(&Sample_Member::timestamp_status_update); }
};

// A field record that also holds a collection, as a post's main part holds its attachments.
struct Sample_Summary : MyTD_Record<Sample_Summary> {
    std::string messageId;
    int64_t timestamp_creation = 0;
    Sample_Members readers;

    static const MyTD_RecordDescriptor<Sample_Summary>& descriptor() {
        using R = Sample_Summary;
        static const MyTD_RecordDescriptor<R> described("Sample_Summary", MyTD_RecordKind::Field, {
            record::identifier("messageId", &R::messageId),
            record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
            record::part("readers", &R::readers),
        });
        return described;
    }
    bool operator==(const Sample_Summary&) const = default;
};

struct Sample : MyTD_Record<Sample> {
    Sample_Details details;
    Sample_Counters counters;
    Sample_Members users;
    Sample_Summary last_message;
    std::string status = "SENDING";

    static const MyTD_RecordDescriptor<Sample>& descriptor() {
        static const MyTD_RecordDescriptor<Sample> described("Sample", MyTD_RecordKind::Holder, {
            record::part("details", &Sample::details),
            record::part("counters", &Sample::counters),
            record::part("users", &Sample::users),
            record::part("last_message", &Sample::last_message).onlyInDatabase(),
            record::local(&Sample::status),
        });
        return described;
    }
    bool operator==(const Sample&) const = default;
};

const json kMember = {{"userId", "u1"},          {"status", "ACTIVE"},         {"timestamp_lastWriting", 11},
                      {"timestamp_status_update", 12}, {"timestamp_invited", 13}, {"timestamp_joined", 14}};

const json kSampleNode = {
    {"details",
     {{"itemId", "c1"}, {"title", "Ward 3"}, {"with_admin", "DISABLED"}, {"postId", "p1"}, {"push_token", "tok-123"},
      {"sequence", 4}, {"thumbnail_width", 12.5}, {"timestamp_creation", 1000}, {"timestamp_update", 2000}}},
    {"counters", {{"counter_messages", 7}, {"timestamp_update", 3000}}},
    {"users", {{"u1", kMember}}},
    {"last_message", {{"messageId", "m1"}, {"timestamp_creation", 4000}}},
};

Sample filledSample() {
    Sample sample;
    sample.setFromDictionary(kSampleNode);
    return sample;
}

// Keeps the method trace of every fill and write out of the test output.
class MyTD_RecordTest : public ::testing::Test {
    platform::LogCapture quiet_;
};

// The labels of the method trace lines, in order.
std::vector<std::string> tracedLabels(const platform::LogCapture& capture) {
    std::vector<std::string> labels;
    for (const std::string& line : capture.lines()) {
        const size_t at = line.find(" - method:");
        if (at != std::string::npos) labels.push_back(line.substr(at + 10));
    }
    return labels;
}

// ---------------------------------------------------------------------------------------------------
// Merging

struct FieldCase {
    const char* key;
    json given;
    json stored;  // the field as getDictionary writes it afterwards; null: the key is absent
};

TEST_F(MyTD_RecordTest, FieldRecordResetsThenMergesEachKeyByItsRule) {
    const FieldCase cases[] = {
        // identifier: "", "null" in any case and other types leave the default ""
        {"itemId", "c1", "c1"},
        {"itemId", "", ""},
        {"itemId", "null", ""},
        {"itemId", "NuLL", ""},
        {"itemId", " null", " null"},
        {"itemId", 42, ""},
        {"itemId", nullptr, ""},
        // optional identifier: stays without value, so stays unwritten
        {"postId", "", nullptr},
        {"postId", "NULL", nullptr},
        {"postId", "p1", "p1"},
        // text: any text is taken, "null" included; other types leave the default
        {"title", "null", "null"},
        {"title", "", ""},
        {"title", 5, ""},
        {"title", true, ""},
        {"title", json::object(), ""},
        {"with_admin", "DISABLED", "DISABLED"},
        {"with_admin", json::array(), "ENABLED"},
        // timestamp: 0 (whole part) means not known; texts and out-of-range numbers are no numbers
        {"timestamp_update", 1765584000000, 1765584000000},
        {"timestamp_update", 0, 0},
        {"timestamp_update", 0.4, 0},
        {"timestamp_update", 1500.9, 1500},
        {"timestamp_update", "1500", 0},
        {"timestamp_update", 1e30, 0},
        {"timestamp_update", 18446744073709551615ull, 0},
        {"timestamp_update", false, 0},
        // number: 0 and negatives are values
        {"sequence", -3, -3},
        {"sequence", 0, 0},
        {"thumbnail_width", 12.5, 12.5},
        {"thumbnail_width", 7, 7.0},
        {"thumbnail_width", "7", 0.0},
    };
    for (const FieldCase& test : cases) {
        SCOPED_TRACE(std::string(test.key) + " given " + test.given.dump());
        Sample_Details details;
        details.title = "old";
        details.timestamp_update = 99;
        details.setFromDictionary({{test.key, test.given}});
        const json written = details.getDictionary(DATA_FOR_DATABASE);
        if (test.stored.is_null()) {
            EXPECT_FALSE(written.contains(test.key));
        } else {
            EXPECT_EQ(written.at(test.key), test.stored);
        }
        // Every other field is back at its default: a field record resets before it merges.
        if (std::string(test.key) != "title") {
            EXPECT_EQ(details.title, "");
        }
        if (std::string(test.key) != "timestamp_update") {
            EXPECT_EQ(details.timestamp_update, 0);
        }
    }
}

TEST_F(MyTD_RecordTest, UnknownKeysAndNonMappingsFillNothing) {
    Sample_Details details;
    details.setFromDictionary({{"itemId", "c1"}, {"ItemId", "wrong case"}, {"unknown", 1}});
    EXPECT_EQ(details.itemId, "c1");
    for (const json& nothing : {json(), json(5), json("text"), json::array({1, 2})}) {
        details.title = "kept?";
        details.setFromDictionary(nothing);
        EXPECT_EQ(details, Sample_Details{}) << nothing.dump();
    }
}

struct CounterCase {
    const char* key;
    json given;
    bool known;
    int64_t counter;
    int64_t timestamp;
};

TEST_F(MyTD_RecordTest, SingleCounterTakesZeroForCountersButNotForTheTimestamp) {
    // The cloud's counter listener calls this with each changed child; a counter back at 0 must read 0.
    const CounterCase cases[] = {
        {"counter_messages", 0, true, 0, 3000},
        {"counter_messages", 9, true, 9, 3000},
        {"counter_messages", "9", true, 7, 3000},
        {"counter_messages", nullptr, true, 7, 3000},
        {"timestamp_update", 0, true, 7, 3000},
        {"timestamp_update", 3500, true, 7, 3500},
        {"counter_unknown", 5, false, 7, 3000},
    };
    for (const CounterCase& test : cases) {
        SCOPED_TRACE(std::string(test.key) + " given " + test.given.dump());
        Sample_Counters counters;
        counters.counter_messages = 7;
        counters.timestamp_update = 3000;
        EXPECT_EQ(counters.setSingleCounter(test.key, test.given), test.known);
        EXPECT_EQ(counters.counter_messages, test.counter);
        EXPECT_EQ(counters.timestamp_update, test.timestamp);
    }
}

TEST_F(MyTD_RecordTest, HolderKeepsPartsAbsentFromTheDictionary) {
    Sample sample = filledSample();
    sample.status = "READ";
    const Sample before = sample;

    sample.setFromDictionary({{"counters", {{"counter_messages", 8}}}, {"other", 1}});
    EXPECT_EQ(sample.counters.counter_messages, 8);
    EXPECT_EQ(sample.counters.timestamp_update, 0) << "the part resets itself before taking its keys";
    EXPECT_EQ(sample.details, before.details);
    EXPECT_EQ(sample.users, before.users);
    EXPECT_EQ(sample.last_message, before.last_message);
    EXPECT_EQ(sample.status, "READ") << "local fields are never taken from a dictionary";

    // A part given something that is not a mapping counts as absent.
    sample.setFromDictionary({{"details", 5}, {"users", nullptr}, {"last_message", "x"}});
    EXPECT_EQ(sample.details, before.details);
    EXPECT_EQ(sample.users, before.users);
    EXPECT_EQ(sample.last_message, before.last_message);
}

TEST_F(MyTD_RecordTest, ResetRestoresDefaultsButAFieldKeptOnResetSurvivesTheFieldRecordsOwnReset) {
    Sample sample = filledSample();
    sample.status = "READ";

    sample.details.setFromDictionary({{"title", "renamed"}});
    EXPECT_EQ(sample.details.postId, "p1") << "kept when the dictionary lacks its key";
    EXPECT_EQ(sample.details.with_admin, "ENABLED") << "the record's own default, not \"\"";

    sample.reset();
    EXPECT_EQ(sample, Sample{}) << "a holder's reset makes new parts, postId gone, local status default";
    EXPECT_EQ(sample.status, "SENDING");
    EXPECT_FALSE(sample.details.postId.has_value());
}

TEST_F(MyTD_RecordTest, FieldRecordHoldingACollectionEmptiesItWhenFilledWithoutIt) {
    Sample_Summary summary;
    summary.setFromDictionary({{"messageId", "m1"}, {"readers", {{"u1", kMember}}}});
    ASSERT_EQ(summary.readers.elements.size(), 1u);
    summary.setFromDictionary({{"messageId", "m2"}});
    EXPECT_TRUE(summary.readers.elements.empty());
}

TEST_F(MyTD_RecordTest, CopyTakesTheListedFieldsValueByValue) {
    Sample_Member target;
    target.setFromDictionary(kMember);
    Sample_Member source;
    source.setFromDictionary({{"userId", "u2"}, {"status", "LEFT"}, {"timestamp_lastWriting", 99}});
    target.copy(source);
    EXPECT_EQ(target.userId, "u2");
    EXPECT_EQ(target.status, "LEFT");
    EXPECT_EQ(target.timestamp_status_update, 0) << "no merge rule: 0 is copied over 12";
    EXPECT_EQ(target.timestamp_lastWriting, 11) << "the member's own typing mark stays";
}

// ---------------------------------------------------------------------------------------------------
// Collections

TEST_F(MyTD_RecordTest, CollectionIsKeyedByTheElementsOwnIdentifier) {
    Sample_Members members;
    members.setFromDictionary({
        {"a-key", {{"userId", "u9"}, {"status", "ACTIVE"}}},
        {"k-null", {{"userId", "NULL"}, {"status", "PENDING"}}},
        {"k-number", 5},
        {"k-missing", nullptr},
    });
    ASSERT_EQ(members.elements.size(), 2u) << "values that are no mappings are no elements";
    EXPECT_EQ(members.elements[0].userId, "u9");
    EXPECT_EQ(members.elements[1].userId, "") << "a \"null\" identifier reads as \"\"";

    const json written = members.getDictionary(DATA_FOR_DATABASE);
    EXPECT_TRUE(written.contains("u9"));
    EXPECT_FALSE(written.contains("a-key"));
    EXPECT_EQ(written.at("").at("status"), "PENDING") << "the local store keeps the element as it is";

    ASSERT_NE(members.getById("u9"), nullptr);
    EXPECT_EQ(members.getById("u9")->status, "ACTIVE");
    EXPECT_EQ(members.getById("U9"), nullptr);
    EXPECT_EQ(members.getById("nobody"), nullptr);
}

TEST_F(MyTD_RecordTest, ServerWritesLeaveOutElementsWithoutIdentifier) {
    Sample_Members members;
    members.setFromDictionary({{"a", kMember}, {"b", {{"userId", "null"}, {"status", "ACTIVE"}}}});
    for (std::string_view mode : {DATA_FOR_SERVER_CREATION, DATA_FOR_SERVER_UPDATE, DATA_FOR_SERVER_USER_WRITING,
                                  DATA_FOR_SERVER_INVITATION_CREATED, DATA_FOR_SERVER_INVITATION_ACCEPTED}) {
        platform::LogCapture capture;
        const json written = members.getDictionary(mode);
        EXPECT_EQ(written.size(), 1u) << mode;
        EXPECT_TRUE(written.contains("u1")) << mode;
        EXPECT_TRUE(capture.contains("Sample_Members:getDictionary left out an element without identifier")) << mode;
    }
    EXPECT_EQ(members.getDictionary(DATA_FOR_DATABASE).size(), 2u);
    EXPECT_EQ(members.getDictionary("ANY_OTHER_MODE").size(), 2u);
}

TEST_F(MyTD_RecordTest, InsertUpdateChangesTheKnownElementInPlaceAndAppendsANewOne) {
    Sample_Members members;
    members.setFromDictionary({{"u1", kMember}, {"u2", {{"userId", "u2"}}}});

    Sample_Member changed;
    changed.setFromDictionary({{"userId", "u1"}, {"status", "LEFT"}, {"timestamp_status_update", 50}});
    Sample_Member& updated = members.insertUpdate(changed);
    ASSERT_EQ(members.elements.size(), 2u);
    EXPECT_EQ(&updated, &members.elements[0]) << "keeps its place";
    EXPECT_EQ(updated.status, "LEFT");
    EXPECT_EQ(updated.timestamp_status_update, 50);
    EXPECT_EQ(updated.timestamp_lastWriting, 11) << "copy leaves the typing mark";

    Sample_Member added;
    added.setFromDictionary({{"userId", "u3"}});
    members.insertUpdate(added);
    ASSERT_EQ(members.elements.size(), 3u);
    EXPECT_EQ(members.elements[2], added);
}

TEST_F(MyTD_RecordTest, MaxTimestampOfACollection) {
    Sample_Members members;
    EXPECT_EQ(members.getMaxTimestampUpdate(), 0);
    for (int64_t time : {5, 9, 9, -4}) {
        Sample_Member member;
        member.userId = "u" + std::to_string(members.elements.size());
        member.timestamp_status_update = time;
        members.elements.push_back(member);
    }
    EXPECT_EQ(members.getMaxTimestampUpdate(), 9);
}

// ---------------------------------------------------------------------------------------------------
// Serialisation modes

// Every leaf of a dictionary by its JSON pointer; the placeholder counts as a leaf.
void flatten(const json& value, const std::string& path, std::map<std::string, json>& out) {
    if (value.is_object() && !value.empty() && value != serverTimestampPlaceholder()) {
        for (const auto& entry : value.items()) flatten(entry.value(), path + "/" + entry.key(), out);
    } else {
        out[path] = value;
    }
}
std::map<std::string, json> leaves(const json& value) {
    std::map<std::string, json> out;
    flatten(value, "", out);
    return out;
}

struct ModeCase {
    std::string mode;
    std::set<std::string> placeholders;
    bool withLastMessage;
};

TEST_F(MyTD_RecordTest, EachModeWritesThePlaceholderExactlyWhereItSaysAndStoredValuesElsewhere) {
    const ModeCase cases[] = {
        {"DATA_FOR_DATABASE", {}, true},
        {"DATA_FOR_SERVER_CREATION",
         {"/details/timestamp_creation", "/details/timestamp_update", "/counters/timestamp_update",
          "/users/u1/timestamp_status_update", "/users/u1/timestamp_invited", "/users/u1/timestamp_joined"},
         false},
        {"DATA_FOR_SERVER_UPDATE",
         {"/details/timestamp_update", "/counters/timestamp_update", "/users/u1/timestamp_status_update"},
         false},
        {"DATA_FOR_SERVER_USER_WRITING", {"/users/u1/timestamp_lastWriting"}, false},
        {"DATA_FOR_SERVER_INVITATION_CREATED",
         {"/users/u1/timestamp_status_update", "/users/u1/timestamp_invited"},
         false},
        {"DATA_FOR_SERVER_INVITATION_ACCEPTED",
         {"/users/u1/timestamp_status_update", "/users/u1/timestamp_joined"},
         false},
        {"data_for_database", {}, false},
        {"", {}, false},
    };
    const Sample sample = filledSample();
    const std::map<std::string, json> stored = leaves(sample.getDictionary(DATA_FOR_DATABASE));
    ASSERT_EQ(stored.at("/details/push_token"), "tok-123") << "secrets are stored as they are";

    for (const ModeCase& test : cases) {
        SCOPED_TRACE("mode \"" + test.mode + "\"");
        std::set<std::string> placeholders;
        std::set<std::string> paths;
        for (const auto& [path, value] : leaves(sample.getDictionary(test.mode))) {
            paths.insert(path);
            if (value == serverTimestampPlaceholder()) {
                placeholders.insert(path);
            } else {
                EXPECT_EQ(value, stored.at(path)) << path;
            }
        }
        EXPECT_EQ(placeholders, test.placeholders);
        std::set<std::string> expectedPaths;
        for (const auto& entry : stored) {
            if (test.withLastMessage || entry.first.rfind("/last_message", 0) != 0) expectedPaths.insert(entry.first);
        }
        EXPECT_EQ(paths, expectedPaths);
    }
    EXPECT_EQ(serverTimestampPlaceholder().dump(), R"({".sv":"timestamp"})");
}

// ---------------------------------------------------------------------------------------------------
// JSON

TEST_F(MyTD_RecordTest, JsonRoundTripPartByPartAsTheTablesStoreIt) {
    const Sample original = filledSample();
    Sample rebuilt;
    rebuilt.details.setFromJson(original.details.getJson(DATA_FOR_DATABASE));
    rebuilt.counters.setFromJson(original.counters.getJson(DATA_FOR_DATABASE));
    rebuilt.users.setFromJson(original.users.getJson(DATA_FOR_DATABASE));
    rebuilt.last_message.setFromJson(original.last_message.getJson(DATA_FOR_DATABASE));
    EXPECT_EQ(rebuilt, original);

    Sample whole;
    whole.setFromJson(original.getJson(DATA_FOR_DATABASE));
    EXPECT_EQ(whole, original);

    EXPECT_EQ(original.counters.getJson(DATA_FOR_DATABASE), R"({"counter_messages":7,"timestamp_update":3000})");
}

TEST_F(MyTD_RecordTest, JsonThatDoesNotParseFillsFromNothing) {
    for (const char* text : {"", "{not json", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(std::string("text: ") + text);
        Sample sample = filledSample();
        const Sample before = sample;

        sample.details.setFromJson(text);
        Sample_Details reset;
        reset.postId = "p1";  // kept on reset
        EXPECT_EQ(sample.details, reset) << "a field record ends reset: " << sample.details.getJson(DATA_FOR_DATABASE);
        sample.users.setFromJson(text);
        EXPECT_TRUE(sample.users.elements.empty()) << "a collection ends empty";

        Sample holder = before;
        holder.setFromJson(text);
        EXPECT_EQ(holder, before) << "a holder is unchanged";
    }
}

TEST_F(MyTD_RecordTest, ATextThatIsNotUtf8IsRepairedAndEveryOtherFieldKept) {
    struct Case {
        const char* name;
        std::string title;
        std::string written;
    };
    const Case cases[] = {
        {"bytes that start no sequence", "\xff\xfe not UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBD not UTF-8"},
        {"a sequence cut short", "caf\xc3", "caf\xEF\xBF\xBD"},
        {"a lone continuation byte", "a\x80" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sample_Details details;
        details.itemId = "i1";
        details.title = c.title;
        details.sequence = 7;
        platform::LogCapture capture;
        const json written = json::parse(details.getJson(DATA_FOR_DATABASE), nullptr, false);
        ASSERT_TRUE(written.is_object());
        EXPECT_EQ(written.value("title", ""), c.written);
        EXPECT_EQ(written.value("itemId", ""), "i1");
        EXPECT_EQ(written.value("sequence", 0), 7);
        bool logged = false;
        for (const std::string& line : capture.lines()) logged = logged || line.rfind("Error: ", 0) == 0;
        EXPECT_TRUE(logged) << "the repair is logged";
    }
}

// ---------------------------------------------------------------------------------------------------
// Log

TEST_F(MyTD_RecordTest, PrintOnLogNeverShowsSecrets) {
    Sample sample = filledSample();
    platform::LogCapture capture;
    sample.printOnLog();
    const json shown = [&] {
        for (const std::string& line : capture.lines()) {
            if (line.rfind("Sample: ", 0) == 0) return json::parse(line.substr(8));
        }
        return json();
    }();
    EXPECT_FALSE(capture.contains("tok-123"));
    json expected = sample.getDictionary(DATA_FOR_DATABASE);
    expected["details"]["push_token"] = "<secret>";
    EXPECT_EQ(shown, expected);

    capture.clear();
    sample.details.push_token = "";
    sample.printOnLog();
    EXPECT_TRUE(capture.contains(R"("push_token":"")")) << "an empty secret shows that it is empty";
}

TEST_F(MyTD_RecordTest, FillingAndWritingTraceTheirLabels) {
    platform::LogCapture capture;
    Sample sample;
    sample.setFromDictionary({{"details", {{"itemId", "c1"}}}, {"counters", {{"counter_messages", 1}, {"x", 2}}}});
    sample.counters.getDictionary(DATA_FOR_DATABASE);
    sample.users.getDictionary(DATA_FOR_DATABASE);
    const std::vector<std::string> expected = {
        "Sample:setFromDictionary",
        "Sample_Counters:setFromDictionary",  // keys in the dictionary's order: "counters" before "details"
        "Sample_Counters:setFromDictionary:0",
        "Sample_Counters:setFromDictionary:1",
        "Sample_Details:setFromDictionary",
        "Sample_Counters:getDictionary",
        "Sample_Members:getDictionary",
    };
    EXPECT_EQ(tracedLabels(capture), expected);
}

}  // namespace
}  // namespace tandivo
