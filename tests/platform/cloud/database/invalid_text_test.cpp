/*
 * Feeds text that is not valid UTF-8 to the database's writes, a transaction, query bounds, the
 * server's own setValue and the JSON-to-tree conversion, and expects InvalidArgument from each.
 * The Device tests share one pattern: start the operation, drain the World so that the answer
 * arrives, then read what the callback left in a local variable. They run once for each link
 * setting. The last two tests use no Device: one calls the server directly, the other only
 * Node::fromJson.
 */
#include <gtest/gtest.h>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

const std::string kBadText = "caf\xC3";  // a lead byte with nothing after it
// Decoded leniently, C0 gives 0 and AF gives 0x2F, the code of "/": a key holding these bytes
// could then pass for two path segments.
const std::string kOverlong = "\xC0\xAF";  // "/" in a form UTF-8 forbids

int invalidArgument() { return static_cast<int>(DatabaseError::InvalidArgument); }

// Every way a Device can hand the database a text, each with text that is not UTF-8. The refusal comes from
// the client itself, so it is the same whichever link carries the messages.
class DatabaseInvalidTextTest : public ::testing::TestWithParam<std::string> {
protected:
    tandivo::test::TestWorld world{{{"database.wire", GetParam()}}};
    Device& device = world.device("a");
    DatabaseServer& server() { return world.world().shared<DatabaseServer>(); }
    DatabaseReference at(std::string_view path) { return Database::of(device).reference(path); }
};

TEST_P(DatabaseInvalidTextTest, WritesAreRefusedWithAClearErrorAndNothingIsStored) {
    struct Case {
        const char* what;
        std::function<void(WriteCompletion)> write;
    };
    // The cases differ in where the bad bytes sit: the value itself, a list inside an object, an
    // object's key, or a path segment. The on-disconnect case is about registering the write; the
    // Device never disconnects here.
    const std::vector<Case> cases = {
        {"a text value", [&](WriteCompletion done) { at("rooms/r1/title").setValue(kBadText, done); }},
        {"a text deep in an object", [&](WriteCompletion done) { at("rooms/r1").setValue({{"a", {{"b", {"ok", kOverlong}}}}}, done); }},
        {"a key in a value", [&](WriteCompletion done) { at("rooms/r1").setValue({{kBadText, 1}}, done); }},
        {"a key in the path", [&](WriteCompletion done) { at("rooms").child(kOverlong).setValue(1, done); }},
        {"a path of an update", [&](WriteCompletion done) { at("rooms").updateChildValues({{"r1/" + kBadText, 1}}, done); }},
        {"a value of an update", [&](WriteCompletion done) { at("rooms").updateChildValues({{"r1/title", kBadText}}, done); }},
        {"an on-disconnect write", [&](WriteCompletion done) { at("rooms/r1").onDisconnectSetValue(kBadText, done); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The outer optional tells whether the completion ran, the inner one whether it brought an
        // error, so a missing answer is not mistaken for success.
        std::optional<OptionalError> answer;
        c.write([&](const OptionalError& error, const DatabaseReference&) { answer = error; });
        world.drain();
        ASSERT_TRUE(answer.has_value());
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ((*answer)->code, invalidArgument());
        EXPECT_NE((*answer)->description.find("UTF-8"), std::string::npos) << (*answer)->description;
    }
    // Checked at the root after all the cases, so a value stored under any path would show.
    EXPECT_EQ(server().value(""), nullptr);
}

TEST_P(DatabaseInvalidTextTest, ATransactionWhoseNextValueIsNotUtf8EndsWithTheError) {
    std::optional<OptionalError> answer;
    // The update function ignores the current value, so whatever it is called with, the result is
    // refused.
    at("counters/c1").runTransaction([](const json&) -> std::optional<json> { return kBadText; },
                                     [&](const OptionalError& error, bool committed, const DataSnapshot&) {
                                         EXPECT_FALSE(committed);
                                         answer = error;
                                     });
    world.drain();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->code, invalidArgument());
    EXPECT_EQ(server().value("counters"), nullptr);
}

TEST_P(DatabaseInvalidTextTest, AQueryBoundOrKeyThatIsNotUtf8CancelsItsListener) {
    // The bad text is in turn the child to order by, the bound's value, and the key given beside
    // the valid bound "a".
    const std::vector<DatabaseQuery> queries = {
        at("rooms").orderByChild(kBadText),
        at("rooms").orderByValue().startAt(kBadText),
        at("rooms").orderByValue().startAt("a", kOverlong),
    };
    for (const auto& query : queries) {
        std::optional<Error> cancelled;
        query.observe(DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) { ADD_FAILURE(); },
                      [&](const Error& error) { cancelled = error; });
        world.drain();
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(cancelled->code, invalidArgument());
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DatabaseInvalidTextTest, ::testing::Values("local", "json"));

TEST(DatabaseServerInvalidTextTest, WorldSideWritesAreRefusedToo) {
    // No link is configured and no Device made: the server has to check the text itself.
    tandivo::test::TestWorld world;
    auto& server = world.world().shared<DatabaseServer>();
    const auto error = server.setValue("rooms/r1", {{"title", kBadText}});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, invalidArgument());
    EXPECT_EQ(server.value("rooms"), nullptr);
}

TEST(DatabaseTreeInvalidTextTest, ConversionAnswersAnErrorAndNeverThrows) {
    for (const json& value : {json(kBadText), json{{kOverlong, 1}}, json{{".sv", kBadText}}, json{{".sv", "x"}, {kBadText, 1}},
                              json::array({"ok", kBadText})}) {
        // Starts as a success, so if fromJson threw and assigned nothing, the check for an error
        // below would fail too.
        Result<NodePtr> converted = Result<NodePtr>::success(Node::null());
        EXPECT_NO_THROW(converted = Node::fromJson(value, 0));
        ASSERT_FALSE(converted.ok());
        EXPECT_EQ(converted.error->code, invalidArgument());
        // dump() throws on invalid UTF-8 by default, so a description that quoted the bad bytes
        // raw would be caught here.
        EXPECT_NO_THROW(json(converted.error->description).dump()) << "the error's own text is UTF-8";
    }
}

}  // namespace
}  // namespace platform::cloud
