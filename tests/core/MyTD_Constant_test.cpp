// The remote-constant record: its node shape, its modes, its table column and its log line.
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_Constant.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using nlohmann::json;

// The tests that need a filled record share the one from passValue(), so the mode, table-column
// and log tests compare against the same four values. The others start from an empty record,
// because they check what filling leaves or clears.
class MyTD_ConstantTest : public ::testing::Test {
protected:
    static MyTD_Constant passValue() {
        MyTD_Constant constant;
        constant.setFromDictionary({{"details",
                                     {{"constantId", "CREATE_TOKEN_PWD_INPUT"},
                                      {"value", "s3cr3t-pass"},
                                      {"timestamp_update", 1765584000000},
                                      {"availability_status", "DISABLED"}}}});
        return constant;
    }

    // In place for the whole of each test. A test that checks log text opens a second capture of
    // its own and searches only that one.
    platform::LogCapture quiet_;
};

struct ConstantModeCase {
    std::string mode;
    const char* json;
};

// The comparison is on exact text, so key order counts: the fields come out alphabetically, not in
// the order in which passValue() gives them.
TEST_F(MyTD_ConstantTest, EveryModeWritesTheFourFieldsWithThePlaceholderOnlyOnCreationAndUpdate) {
    const char* stored =
        R"({"details":{"availability_status":"DISABLED","constantId":"CREATE_TOKEN_PWD_INPUT",)"
        R"("timestamp_update":1765584000000,"value":"s3cr3t-pass"}})";
    // Differs from the stored text in one field: the number 1765584000000 gives way to the
    // placeholder that the server replaces with its own time when it takes the write.
    const char* stamped =
        R"({"details":{"availability_status":"DISABLED","constantId":"CREATE_TOKEN_PWD_INPUT",)"
        R"("timestamp_update":{".sv":"timestamp"},"value":"s3cr3t-pass"}})";
    // The last row uses a name that is no known mode: it writes the stored form, so a mistyped
    // mode raises no error and simply sends the old timestamp.
    const ConstantModeCase cases[] = {
        {"DATA_FOR_DATABASE", stored},
        {"DATA_FOR_SERVER_CREATION", stamped},
        {"DATA_FOR_SERVER_UPDATE", stamped},
        {"DATA_FOR_SERVER_USER_WRITING", stored},
        {"DATA_FOR_SERVER_INVITATION_CREATED", stored},
        {"DATA_FOR_SERVER_INVITATION_ACCEPTED", stored},
        {"ANY_OTHER_MODE", stored},
    };
    const MyTD_Constant constant = passValue();
    for (const ConstantModeCase& test : cases) {
        EXPECT_EQ(constant.getJson(test.mode), test.json) << test.mode;
    }
    EXPECT_EQ(MyTD_Constant().getJson(DATA_FOR_DATABASE),
              R"({"details":{"availability_status":"","constantId":"","timestamp_update":0,"value":""}})")
        << "after reset every field still holds a value and is written";
}

TEST_F(MyTD_ConstantTest, FillingLooksOnlyAtDetailsWhichResetThemselves) {
    MyTD_Constant constant;
    constant.details.constantId = "NODE_KEY";  // what the table manager writes into a new record first
    // Both keys sit one level too high. If filling read the top level, constantId would turn into
    // "ignored" here.
    constant.setFromDictionary({{"constantId", "ignored"}, {"value", "ignored"}});
    EXPECT_EQ(constant.details.constantId, "NODE_KEY") << "no \"details\" key: the part keeps its content";

    constant.setFromDictionary({{"details", {{"constantId", "null"}, {"value", "TABBAR"}, {"timestamp_update", 0}}}});
    EXPECT_EQ(constant.details.constantId, "") << "the part's reset clears the node key; \"null\" is no identifier";
    EXPECT_EQ(constant.details.value, "TABBAR");
    EXPECT_EQ(constant.details.timestamp_update, 0);
}

TEST_F(MyTD_ConstantTest, AvailableUnlessExactlyDisabled) {
    // The match is exact in case and length, so "disabled" and "DISABLED " with a trailing space
    // still count as available. So does the empty status, which a reset record holds.
    const std::pair<const char*, bool> cases[] = {
        {"", true}, {"ENABLED", true}, {"disabled", true}, {"DISABLED ", true}, {"DISABLED", false},
    };
    for (const auto& [status, available] : cases) {
        MyTD_Constant_Details details;
        details.availability_status = status;
        EXPECT_EQ(details.isStatusAvailable(), available) << '"' << status << '"';
    }
}

TEST_F(MyTD_ConstantTest, TableColumnRoundTrip) {
    const MyTD_Constant stored = passValue();
    MyTD_Constant rebuilt;
    // Only the details part goes through the column; the record around it is neither written nor
    // read.
    rebuilt.details.setFromJson(stored.details.getJson(DATA_FOR_DATABASE));
    EXPECT_EQ(rebuilt, stored);

    // rebuilt still holds the values of the round trip, so equality with a fresh record shows that
    // empty text clears the part instead of leaving it alone, unlike a dictionary without
    // "details".
    rebuilt.details.setFromJson("");  // a row whose json_details could not be written
    EXPECT_EQ(rebuilt, MyTD_Constant{});
}

TEST_F(MyTD_ConstantTest, PrintOnLogShowsTheRecordButNeverItsValue) {
    // Opened before passValue() runs, so the search for the secret covers whatever filling the
    // record logs as well as the printed line.
    platform::LogCapture capture;
    passValue().printOnLog();
    EXPECT_FALSE(capture.contains("s3cr3t-pass"));
    EXPECT_TRUE(capture.contains(
        R"(MyTD_Constant: {"details":{"availability_status":"DISABLED","constantId":"CREATE_TOKEN_PWD_INPUT",)"
        R"("timestamp_update":1765584000000,"value":"<secret>"}})"));
}

TEST_F(MyTD_ConstantTest, FillAndWriteTraceTheClassLabels) {
    platform::LogCapture capture;
    MyTD_Constant constant;
    constant.setFromDictionary({{"details", {{"constantId", "ARCHITECTURE_MODE"}}}});
    // The result is dropped on purpose: only the trace lines matter. The two calls on the record
    // must leave four labels, because each one passes on to the details part.
    constant.getDictionary(DATA_FOR_DATABASE);
    for (const char* label : {"method:MyTD_Constant:setFromDictionary", "method:MyTD_Constant_Details:setFromDictionary",
                              "method:MyTD_Constant:getDictionary", "method:MyTD_Constant_Details:getDictionary"}) {
        EXPECT_TRUE(capture.contains(label)) << label;
    }
}

}  // namespace
}  // namespace tandivo
