// The remote constants: the constants node mirrored into the local table by one listener, the single read
// of one constant, and the readers with their defaults, before and without any sign-in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Constants_NetworkManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"
#include "tests/core/cloud_core_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Has no trailing slash; the tests append "/" and an identifier to reach a single constant.
constexpr const char* kConstantsPath = "test_marsek/constants";

// Wraps the fields in the "details" key, the only place from which a constant record fills itself.
json constantNode(const json& details) { return {{"details", details}}; }

class ConstantsTest : public CloudCoreTest {
protected:
    // The application's start-up; nobody signs in in these tests.
    void SetUp() override { MyTandivo::configure(); }

    // These three accessors dereference what they are given without a check, so they are for use
    // after SetUp() has run configure().
    MyTD_Constants_Manager& constants() { return *MyTandivo::dataManager().constantsManager(); }
    MyTD_Constants_DBManager& table() { return *MyTandivo::dbManager().constantsDBManager(); }
    MyTD_Constants_NetworkManager& cloud() { return *core().constantsNetworkManager(); }

    // The constants events since the last call, each with whether it came on the cloud delivery queue.
    std::vector<bool> takeConstantsEvents() { return std::exchange(constantsEvents, {}); }

    // Must stay declared before the subscription, whose callback appends to it: members are
    // initialised in order and destroyed in reverse, so the vector outlives the subscription.
    std::vector<bool> constantsEvents;
    // Registered while the fixture is being constructed, after its base and before SetUp(), so an
    // event posted during configure() would be recorded too.
    platform::Subscription constantsRecording = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_CONSTANTS_UPDATED, [this](const platform::Notification& note) {
            // The event carries no data: an observer learns that the constants changed and has to
            // read the values itself.
            EXPECT_TRUE(note.userInfo->empty()) << note.userInfo->dump();
            // One entry per event, so a comparison with {true} checks two things at once: exactly
            // one event came, and it came on the delivery queue.
            constantsEvents.push_back(platform::Queue::current() == &MyTD_CloudListener::deliveryQueue());
        });
};

TEST_F(ConstantsTest, TheNodeIsMirroredByOneListenerWithOneEventPerAnswer) {
    ASSERT_FALSE(server().setValue(kConstantsPath, {
        {"ARCHITECTURE_MODE", constantNode({{"constantId", "ARCHITECTURE_MODE"}, {"value", "LATERAL_MENU"},
                                            {"timestamp_update", 0}, {"availability_status", "DISABLED"}})},
        // Without an identifier of their own: each stays under its node key, none under "".
        {"ADMIN_EMAILS", constantNode({{"value", "admin@example.com"}})},
        {"SPONSOR_EMAILS", constantNode({{"constantId", "null"}, {"value", "sponsor@example.com"}})},
    }));

    // The second call must add nothing: one handler and one event are expected below. The answer
    // is checked only after drain() has let it arrive.
    constants().initializeConstants();
    constants().initializeConstants();
    world.drain();

    EXPECT_EQ(cloud().handlers().size(), 1u);
    EXPECT_EQ(takeConstantsEvents(), std::vector<bool>{true});
    const auto mode = constants().getConstant("ARCHITECTURE_MODE");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->details.value, "LATERAL_MENU");
    EXPECT_EQ(mode->details.timestamp_update, 0);
    EXPECT_FALSE(mode->details.isStatusAvailable()) << "a disabled constant is answered as well";
    EXPECT_EQ(constants().getArchitectureMode(), "LATERAL_MENU");
    // Naming std::pair in the first element fixes the type of the list, which lets the second be
    // written in bare braces. Both constants must carry their node key as constantId, although one
    // had no identifier and the other the text "null".
    for (const auto& [id, value] : {std::pair{"ADMIN_EMAILS", "admin@example.com"}, {"SPONSOR_EMAILS", "sponsor@example.com"}}) {
        const auto stored = constants().getConstant(id);
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->details.constantId, id);
        EXPECT_EQ(stored->details.value, value);
    }
    // A constant stored with its missing identifier taken literally would have left a row here.
    EXPECT_FALSE(table().getDBConstantsById(""));

    // One changed value: every constant is written again, one more event.
    ASSERT_FALSE(server().setValue(std::string(kConstantsPath) + "/ADMIN_EMAILS/details/value", "boss@example.com"));
    world.drain();
    EXPECT_EQ(takeConstantsEvents(), std::vector<bool>{true});
    EXPECT_EQ(constants().getConstant("ADMIN_EMAILS")->details.value, "boss@example.com");
    EXPECT_EQ(constants().getConstant("SPONSOR_EMAILS")->details.value, "sponsor@example.com");

    // The log-out sweep detaches the listener; the next log-in start attaches it again.
    core().removeAllHandlers();
    ASSERT_FALSE(server().setValue(std::string(kConstantsPath) + "/ADMIN_EMAILS/details/value", "gone@example.com"));
    world.drain();
    EXPECT_TRUE(takeConstantsEvents().empty());
    EXPECT_EQ(constants().getConstant("ADMIN_EMAILS")->details.value, "boss@example.com");
    constants().initializeConstants();
    world.drain();
    EXPECT_EQ(cloud().handlers().size(), 1u);
    EXPECT_EQ(takeConstantsEvents(), std::vector<bool>{true});
    EXPECT_EQ(constants().getConstant("ADMIN_EMAILS")->details.value, "gone@example.com");
}

TEST_F(ConstantsTest, WithoutStoredConstantsTheReadersAnswerTheirDefaults) {
    ASSERT_FALSE(MyTandivo::dataManager().getUserLoggedId()) << "nobody is signed in";
    // No constants node at all: nothing is stored and nothing is posted.
    constants().initializeConstants();
    world.drain();
    // An absent node gives no event at all, so code that waits for the event before reading would
    // wait in vain; the readers have to work without it.
    EXPECT_TRUE(takeConstantsEvents().empty());
    EXPECT_EQ(constants().getArchitectureMode(), "TABBAR");
    // The "TABBAR" above comes from the reader alone. The default is not written to the table, so
    // asking for the constant itself still finds none.
    EXPECT_FALSE(constants().getConstant("ARCHITECTURE_MODE"));
    EXPECT_FALSE(constants().getConstant(""));
}

TEST_F(ConstantsTest, TheStoredCopyIsReadBeforeAnySignInAndKeptWhenTheNodeGoes) {
    // Written straight into the table and absent from the cloud throughout this test, so
    // "LATERAL_MENU" can come only from the local copy.
    table().insertUpdateConstant("ARCHITECTURE_MODE", constantNode({{"constantId", "ARCHITECTURE_MODE"},
                                                                    {"value", "LATERAL_MENU"}}));
    ASSERT_FALSE(MyTandivo::dataManager().getUserLoggedId());
    EXPECT_EQ(constants().getArchitectureMode(), "LATERAL_MENU");

    // A node removed from the cloud stays in the local copy with its last value.
    ASSERT_FALSE(server().setValue(kConstantsPath, {{"STREAMING_ENABLED", constantNode({{"constantId", "STREAMING_ENABLED"},
                                                                                       {"value", "ENABLED"}})}}));
    constants().initializeConstants();
    world.drain();
    ASSERT_FALSE(server().setValue(kConstantsPath, nullptr));
    world.drain();
    // This covers both drains: the first answer posted one event and the removal of the node
    // posted none.
    EXPECT_EQ(takeConstantsEvents(), std::vector<bool>{true});
    EXPECT_EQ(constants().getConstant("STREAMING_ENABLED")->details.value, "ENABLED");
    // The listener's answer held only STREAMING_ENABLED, yet the older row is still there:
    // mirroring adds and updates rows but does not delete those that the node lacks.
    EXPECT_EQ(constants().getArchitectureMode(), "LATERAL_MENU");
}

TEST_F(ConstantsTest, OneConstantIsReadOnceIntoTheTable) {
    ASSERT_FALSE(server().setValue(std::string(kConstantsPath) + "/CONTACTS_EMAIL",
                                   constantNode({{"constantId", "CONTACTS_EMAIL"}, {"value", "info@example.com"}})));
    // Read access is granted on two single constants and not on the node above them, so
    // ADMIN_EMAILS is refused while CONTACTS_WEBSITE may be read although it does not exist.
    ASSERT_FALSE(server().setRules(json{{"rules", {{"test_marsek", {{"constants", {{"CONTACTS_EMAIL", {{".read", true}}},
                                                                                   {"CONTACTS_WEBSITE", {{".read", true}}}}}}}}}}));
    // Each row sets either value or error, never both. A value is expected in the callback and in
    // the table; with an error, both must be empty.
    struct Case {
        const char* id;
        std::optional<std::string> value;  // stored and answered
        std::optional<platform::Error> error;
    };
    // An absent constant is reported as the generic error with code 0, whereas a refusal passes on
    // the database's own error, so a caller can tell the two apart.
    const Case cases[] = {
        {"CONTACTS_EMAIL", "info@example.com", std::nullopt},
        {"CONTACTS_WEBSITE", std::nullopt, MyTD_Utils::createGenericErrorWithCode(0)},  // not in the cloud
        {"ADMIN_EMAILS", std::nullopt, platform::cloud::databaseError(platform::cloud::DatabaseError::PermissionDenied, "")},  // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Fresh for each case, and captured by reference in the callback, so drain() has to run
        // before the iteration ends. A count of 1 rules out both a missing and a repeated answer.
        int calls = 0;
        bool onBackground = false;
        std::optional<MyTD_Constant> answered;
        std::optional<platform::Error> error;
        cloud().checkConstant(c.id, [&](const std::optional<MyTD_Constant>& constant, const std::optional<platform::Error>& e) {
            ++calls;
            onBackground = platform::Queue::current() == &MyTD_CloudListener::deliveryQueue();
            answered = constant;
            error = e;
        });
        world.drain();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onBackground);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(answered ? std::optional(answered->details.value) : std::nullopt, c.value);
        // Looks at the table separately from the callback, since a constant could be answered
        // without being stored.
        const auto stored = table().getConstantsById(c.id);
        EXPECT_EQ(stored ? std::optional(stored->details.value) : std::nullopt, c.value);
    }
    EXPECT_TRUE(takeConstantsEvents().empty()) << "a single read posts nothing";
}

}  // namespace
}  // namespace tandivo::test
