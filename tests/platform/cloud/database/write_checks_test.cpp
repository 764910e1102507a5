// What the server checks of every write a client makes, whichever way it is made (set, update, transaction,
// on-disconnect) and on either link: its server timestamps and its rules share one moment, and it is no
// larger than the server's write limit.
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// The stamps rule asks for exact equality with now, so a timestamp filled in even one millisecond
// apart from the rule's clock would be refused. The free branch asks only for a signed-in member,
// which leaves size as the one limit tested there.
const json kWriteChecksRules = json::parse(R"js({"rules": {
    "stamps": {"$key": {".write": "auth != null", ".validate": "newData.val() == now"}},
    "free": {".write": "auth != null"}}})js");

// One Device signed in, on the link the parameter names ("json", or "" for the in-process one).
class WriteChecksTest : public ::testing::TestWithParam<const char*> {
protected:
    // The limit is set to 1000 bytes so that short texts can cross it. The parameter picks the
    // link, and every test of this fixture runs once on each.
    tandivo::test::TestWorld world{{{"database.wire", GetParam()}, {"database.maxWriteBytes", "1000"}}};
    Device& phone = world.device("phone");

    void SetUp() override {
        ASSERT_FALSE(server().setRules(kWriteChecksRules));
        auto& auth = world.world().shared<AuthServer>();
        // Both branches of the rules want auth to be set, so without this sign-in every write
        // would be refused for permission and the size and time checks would not be reached.
        auto session = auth.signInWithCustomToken(*auth.mintCustomToken("ann").value);
        ASSERT_TRUE(session.ok());
        phone.credentials().set({"ann", session.value->idToken});
        world.drain();
    }

    DatabaseServer& server() { return world.world().shared<DatabaseServer>(); }
    DatabaseReference at(const std::string& path) { return Database::of(phone).reference(path); }

    // Starts a write through the completion it is handed, drains, and answers the error the server gave.
    OptionalError written(const std::function<void(WriteCompletion)>& start) {
        // Empty until the completion runs, so a missing answer can be told from an answer without
        // error.
        std::optional<OptionalError> answer;
        phone.runAsMain([&] { start([&answer](const OptionalError& error, const DatabaseReference&) { answer = error; }); });
        world.drain();
        EXPECT_TRUE(answer) << "no answer";
        // A missing answer is turned into an error, so a caller that expects success fails too and
        // does not read silence as a write that went through.
        return answer.value_or(Error{"test", -1, "no answer"});
    }
    OptionalError transaction(const std::string& path, json next) {
        std::optional<OptionalError> answer;
        phone.runAsMain([&] {
            // The update function ignores the current value and always proposes next, so the
            // outcome depends only on the server's checks.
            at(path).runTransaction([next](const json&) -> std::optional<json> { return next; },
                                    [&answer](const OptionalError& error, bool, const DataSnapshot&) { answer = error; });
        });
        world.drain();
        EXPECT_TRUE(answer) << "no answer";
        return answer.value_or(Error{"test", -1, "no answer"});
    }
};

// The placeholder the server replaces with its own time in milliseconds when it applies the write.
const json kServerTime = {{".sv", "timestamp"}};

TEST_P(WriteChecksTest, EveryWayOfWritingStampsTheServersTimeAndTheRulesSeeThatTime) {
    world.advance(1234);
    // Draining does not move the world's clock, so this one reading is the time expected of all
    // the writes up to the next advance.
    const int64_t now = world.world().nowMs();
    EXPECT_FALSE(written([&](auto done) { at("stamps/set").setValue(kServerTime, done); }));
    // Two placeholders in one update must get the same moment, and the rule checks each child
    // against it.
    EXPECT_FALSE(written([&](auto done) { at("stamps").updateChildValues({{"a", kServerTime}, {"b", kServerTime}}, done); }));
    EXPECT_FALSE(transaction("stamps/transaction", kServerTime));
    EXPECT_EQ(server().value("stamps"), (json{{"a", now}, {"b", now}, {"set", now}, {"transaction", now}}));

    // A time the Device writes itself holds only when it is the server's own.
    const auto refused = written([&](auto done) { at("stamps/ahead").setValue(now + 1, done); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, static_cast<int>(DatabaseError::PermissionDenied));
    EXPECT_TRUE(transaction("stamps/behind", now - 1)) << "a transaction writing the device's own time";

    // An on-disconnect write is checked when it is set, and stamped and checked again when the link drops.
    EXPECT_FALSE(written([&](auto done) { at("stamps/gone").onDisconnectSetValue(kServerTime, done); }));
    world.advance(5000);
    world.world().setReachable(phone, false);
    world.drain();
    // The value is the time of the disconnect and not that of the request: now + 5000. A stamp
    // fixed when the write was set would hold now, and would fail the rule on the second check.
    EXPECT_EQ(server().value("stamps/gone"), now + 5000);
}

TEST_P(WriteChecksTest, AWriteLargerThanTheLimitIsRefusedWholeWithItsOwnError) {
    // 900 characters stay under 1000 bytes with the quotes around them, while 1100 are over by
    // themselves.
    const std::string fits(900, 'x');
    const std::string tooLong(1100, 'x');
    // Thirty texts of 50 bytes make 1500 together, though no child comes near the limit, so the
    // update has to be measured as a whole.
    json manySmall = json::object();
    for (int i = 0; i < 30; ++i) manySmall["k" + std::to_string(i)] = std::string(50, 'y');

    EXPECT_FALSE(written([&](auto done) { at("free/fits").setValue(fits, done); }));
    struct Case {
        const char* name;
        std::function<OptionalError()> write;
    };
    // Size counts as stored, after escaping: 510 quotes take two bytes each, 1020 in all, though
    // the text as typed would fit.
    const Case cases[] = {
        {"a set", [&] { return written([&](auto done) { at("free/long").setValue(tooLong, done); }); }},
        {"an update of many small children", [&] { return written([&](auto done) { at("free").updateChildValues(manySmall, done); }); }},
        {"a transaction", [&] { return transaction("free/long", tooLong); }},
        // 170 bytes as typed, 1020 as stored: each is "\u0001".
        {"a text of control characters", [&] { return written([&](auto done) { at("free/long").setValue(std::string(170, '\x01'), done); }); }},
        {"a text of quotes", [&] { return written([&](auto done) { at("free/long").setValue(std::string(510, '"'), done); }); }},
        {"an on-disconnect write", [&] { return written([&](auto done) { at("free/long").onDisconnectSetValue(tooLong, done); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionalError error = c.write();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, kDatabaseErrorDomain);
        EXPECT_EQ(error->code, static_cast<int>(DatabaseError::WriteTooLarge));
        EXPECT_NE(error->description.find("1000 bytes"), std::string::npos) << error->description;
        // The value written before the loop must be all that is there, which also shows that no
        // child of the refused update got in.
        EXPECT_EQ(server().value("free"), (json{{"fits", fits}})) << "nothing of it was applied";
    }
    // Dropping the link would run any on-disconnect write the server had kept, so this shows that
    // the refused one was not stored for later.
    world.world().setReachable(phone, false);
    world.drain();
    EXPECT_EQ(server().value("free"), (json{{"fits", fits}}));

    // The World's own writes are not bounded.
    EXPECT_FALSE(server().setValue("free/world", std::string(5000, 'w')));
}

// The in-process link is named by an empty string, which gives no usable test name. The first
// character decides: 'j' gives Json, the terminating zero gives InProcess.
INSTANTIATE_TEST_SUITE_P(Links, WriteChecksTest, ::testing::Values("json", ""),
                         [](const ::testing::TestParamInfo<const char*>& link) { return std::string(*link.param ? "Json" : "InProcess"); });

// No limit is configured here, so the server's own default applies: 256 * 1024 = 262144 bytes, the
// number its error must name.
TEST(WriteLimitTest, TheDefaultLimitIs256KiB) {
    tandivo::test::TestWorld world;
    Device& phone = world.device("phone");
    auto& server = world.world().shared<DatabaseServer>();
    const auto write = [&](size_t bytes) {
        std::optional<OptionalError> answer;
        phone.runAsMain([&] {
            Database::of(phone).reference("free/text").setValue(
                std::string(bytes, 'z'), [&answer](const OptionalError& error, const DatabaseReference&) { answer = error; });
        });
        world.drain();
        return answer.value_or(Error{"test", -1, "no answer"});
    };
    // 250 KiB is 256000 bytes and fits; 260 KiB is 266240 and does not.
    EXPECT_FALSE(write(250 * 1024));
    const OptionalError refused = write(260 * 1024);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, static_cast<int>(DatabaseError::WriteTooLarge));
    EXPECT_NE(refused->description.find("262144 bytes"), std::string::npos) << refused->description;
    // Both writes go to the same path, so the old length shows that the refused one neither
    // replaced nor cut short the text already there.
    EXPECT_EQ(server.value("free/text").get<std::string>().size(), 250u * 1024);
}

}  // namespace
}  // namespace platform::cloud
