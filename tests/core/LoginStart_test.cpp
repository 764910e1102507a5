/*
 * Runs a member's log-in start against a simulated cloud and checks what it leaves behind: the
 * member's nodes, the managers started, the listeners attached, the push topics and the error
 * handed to the caller. A typical test signs a member in, may then narrow the database rules, and
 * starts the log-in through one helper that drains the world before it answers. Order is read from
 * the log: the number of lines present at completion divides what ran before it from what ran
 * after. Where a step is refused, the tests tell apart which later steps still run.
 */
#include <algorithm>

#include "core/MyTD_Constants_NetworkManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/json.h"
#include "tests/users/login_fixture.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo::test {
namespace {

class LoginStartTest : public LoginTest {
protected:
    // What the completion delivered; the last call wins, so the error is meaningful only together
    // with a call count of one.
    struct Outcome {
        int calls = 0;
        std::optional<platform::Error> error;
        size_t logLinesAtCompletion = 0;
    };

    // Runs the log-in start to its end and answers how it completed.
    Outcome runLoginStart() {
        Outcome outcome;
        // The callback writes into a local by reference, so the drain below has to deliver the
        // completion before this function returns.
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const std::optional<platform::Error>& error) {
            ++outcome.calls;
            outcome.error = error;
            outcome.logLinesAtCompletion = log_.lines().size();
        });
        world_.drain();
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    // Index of the first log line from `from` holding label; lines.size() when there is none.
    size_t lineOf(const std::string& label, size_t from = 0) const {
        // Works on one snapshot of the log, so the size returned for a miss belongs to the same
        // lines that were searched.
        const auto lines = log_.lines();
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(label) != std::string::npos) return i;
        }
        return lines.size();
    }
    // Relies on a miss answering the line count, which is never below itself.
    bool logged(const std::string& label) const { return lineOf(label) < log_.lines().size(); }

    // Sets the rules for one member's node and keeps the constants readable, so a refusal comes
    // from the member's branches. A branch left out of usersRules is refused. Call it after the
    // sign-in and before the log-in start.
    void setRules(const nlohmann::json& usersRules) {
        ASSERT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setRules(nlohmann::json{
            {"rules", {{"test_marsek", {{"users", {{"$uid", usersRules}}}, {"constants", {{".read", true}}}}}}}}));
    }

    // The sequence matters: the first test looks for each label from the position of the one
    // before. The refusal tests only ask whether each is present.
    static const std::vector<std::string>& domainStarts() {
        static const std::vector<std::string> starts = {
            "MyTD_Invitations_Manager:initializeInvitation", "MyTD_Conversations_Manager:initializeConversations",
            "MyTD_Constants_Manager:initializeConstants", "MyTD_Sections_Manager:initializeSections",
            "MyTD_Posts_Manager:initializePosts"};
        return starts;
    }
};

TEST_F(LoginStartTest, RegistrationThenTheLoginStartBuildsTheMembersRecordsAndNodesAndGoesOnline) {
    const std::string uid = registerMember("ana@example.com");
    const Outcome outcome = runLoginStart();
    // The streamed text is evaluated only when the expectation fails, so the empty error is not
    // dereferenced on success.
    EXPECT_FALSE(outcome.error) << outcome.error->text();

    const nlohmann::json node = cloudValue("users/" + uid);
    const nlohmann::json& details = node["public"]["details"];
    EXPECT_EQ(details.value("firstname", ""), "Ana");
    EXPECT_EQ(details.value("lastname", ""), "Rossi");
    EXPECT_EQ(details.value("city", ""), "Turin");
    EXPECT_EQ(details.value("email", ""), "ana@example.com");
    EXPECT_GT(details.value("timestamp_creation", int64_t{0}), 0) << "server time of the creation";
    EXPECT_EQ(node["private"]["conversations"]["___INITIALIZATION___"].value("status", ""), "DELETED");
    EXPECT_EQ(node["private"]["posts"]["___INITIALIZATION___"].value("status", ""), "NONE");
    EXPECT_FALSE(node["private"]["details"].value("language", "").empty());
    EXPECT_GT(node["public"]["status"].value("last_online_timestamp", int64_t{0}), 0);
    // The search copy holds the name in lower case, "Ana" becoming "ana", while the public details
    // keep it as typed.
    EXPECT_EQ(cloudValue("users_search/" + uid).value("firstname", ""), "ana") << "the search copy";
    // The name held, under the digest of "Ana Rossi": notices in it are the member's alone.
    EXPECT_EQ(cloudValue("users_names/3825edc9d60e7fdd3d825704eba9301b396f5928d7eb977c2b0cf013b1eafd9f"), uid);

    // The domain managers in their order, all before the completion; presence after it.
    size_t at = 0;
    // One comparison covers three failures. A label that is missing, or that occurs only before
    // the previous one, answers the total line count, which is never less than the count at
    // completion; a late label answers its own index, which is also too high.
    for (const std::string& label : domainStarts()) {
        at = lineOf(label, at);
        ASSERT_LT(at, outcome.logLinesAtCompletion) << label << " missing, out of order or after the completion";
    }
    EXPECT_LT(lineOf("MyTD_Users_NetworkManager:setOnline", outcome.logLinesAtCompletion), log_.lines().size());

    // A second log-in start on the same member finds both nodes and adds nothing locally.
    const Outcome again = runLoginStart();
    EXPECT_FALSE(again.error);
    EXPECT_EQ(MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversations().elements.size(), 1u);
}

TEST_F(LoginStartTest, APublicCheckRefusedEndsTheStartWithItsErrorNothingStartedNotOnline) {
    const std::string uid = loggedInMember("ana@example.com");
    // Only the private branch is granted, so the very first read, of the public node, is refused.
    setRules({{"private", {{".read", true}, {".write", true}}}});
    const Outcome outcome = runLoginStart();
    ASSERT_TRUE(outcome.error);
    EXPECT_NE(outcome.error->code, 99);
    for (const std::string& label : domainStarts()) EXPECT_FALSE(logged(label)) << label;
    EXPECT_FALSE(logged("MyTD_Users_NetworkManager:setOnline"));
    EXPECT_TRUE(cloudValue("users/" + uid + "/public").is_null());
    EXPECT_TRUE(cloudValue("users/" + uid + "/private").is_null());
}

TEST_F(LoginStartTest, APublicCreationRefusedStillStartsEverythingButTheCompletionCarriesItsError) {
    const std::string uid = loggedInMember("ana@example.com");
    // The public node can be read but not written: the check passes and finds nothing, then the
    // creation is refused.
    setRules({{"public", {{".read", true}}}, {"private", {{".read", true}, {".write", true}}}});
    const Outcome outcome = runLoginStart();
    ASSERT_TRUE(outcome.error) << "the creation error must reach the caller";
    for (const std::string& label : domainStarts()) EXPECT_TRUE(logged(label)) << label;
    EXPECT_TRUE(logged("MyTD_Users_NetworkManager:setOnline"));
    // The private node is still created, so the public failure does not cut the sequence short.
    EXPECT_FALSE(cloudValue("users/" + uid + "/private/details").is_null());
}

TEST_F(LoginStartTest, APrivateCheckRefusedCompletesWithItsErrorStartsNothingButGoesOnline) {
    loggedInMember("ana@example.com");
    // The mirror case: the public branch is fully granted and the private check is refused.
    setRules({{"public", {{".read", true}, {".write", true}}}});
    const Outcome outcome = runLoginStart();
    ASSERT_TRUE(outcome.error);
    for (const std::string& label : domainStarts()) EXPECT_FALSE(logged(label)) << label;
    // Unlike a refused public check, this failure still leads to the online step, after the
    // completion has reported the error.
    EXPECT_LT(lineOf("MyTD_Users_NetworkManager:setOnline", outcome.logLinesAtCompletion), log_.lines().size());
}

TEST_F(LoginStartTest, LogoutDetachesTheStartsListenersSoLaterCloudChangesPostNothing) {
    const std::string uid = loggedInMember("ana@example.com");
    ASSERT_FALSE(runLoginStart().error);
    auto& core = MyTandivo::networkManager();
    // Establishes that there is a listener to detach; without it the empty list after logout would
    // prove nothing.
    ASSERT_FALSE(core.constantsNetworkManager()->handlers().empty()) << "the start attaches the constants listener";
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
        "test_marsek/constants/ADMIN_EMAILS/details", {{"constantId", "ADMIN_EMAILS"}, {"value", "a@b.c"}}));
    world_.drain();
    const auto names = eventNames();
    // The control for the silence checked below: while the member is logged in, the same kind of
    // write does post an event.
    ASSERT_NE(std::find(names.begin(), names.end(), "MyTD_EVENT_CONSTANTS_UPDATED"), names.end());

    login().logout(nullptr);
    world_.drain();
    EXPECT_TRUE(core.constantsNetworkManager()->handlers().empty());
    EXPECT_TRUE(core.usersNetworkManager()->handlers().empty());
    EXPECT_TRUE(core.isConnected()) << "the two core watches stay";
    // Forgets the events posted so far, including the constants update above, so that only the
    // writes below can fill the list.
    events_.clear();
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
        "test_marsek/constants/ADMIN_EMAILS/details", {{"constantId", "ADMIN_EMAILS"}, {"value", "x@y.z"}}));
    // The first write touches the constants, this one the member's own public details, so both
    // kinds of listener are tried.
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue("test_marsek/users/" + uid + "/public/details/city",
                                                                      "Milan"));
    world_.drain();
    EXPECT_TRUE(events_.empty()) << eventNames().front();
}

TEST_F(LoginStartTest, TheMembersSpecializationNewsIsSubscribedAndTheNextMemberOnTheDeviceDoesNotGetIt) {
    using Topics = std::vector<std::string>;
    // Asks the push server afresh at each call, so the lists show the device's real subscriptions
    // and not what the phone has noted.
    const auto subscribed = [&] { return world_.world().shared<platform::cloud::PushServer>().topicsOf("phone"); };
    const std::string ana = registerMember("ana@example.com");
    ASSERT_FALSE(runLoginStart().error);
    // Compares the whole list, so a topic too many fails as well as one missing.
    EXPECT_EQ(subscribed(), (Topics{"invitations_" + ana, "test_marsek_news_ALL", "test_marsek_news_CARDIO"}));

    login().logout(nullptr);
    world_.drain();
    // Logout drops the invitations and specialization topics, which belong to the member, and
    // keeps the general news.
    EXPECT_EQ(subscribed(), Topics{"test_marsek_news_ALL"});
    EXPECT_EQ(current_->shared<platform::UserDefaults>().stringValue(KEY_ALL_PUSH_SUBSCRIPTIONS), "")
        << "the next member's topics start from an empty list";

    const std::string bea = registerMember("bea@example.com", "Bea", "NEURO");
    ASSERT_FALSE(runLoginStart().error);
    // The CARDIO topic of the first member must not reappear here; the exact comparison would show
    // it.
    EXPECT_EQ(subscribed(), (Topics{"invitations_" + bea, "test_marsek_news_ALL", "test_marsek_news_NEURO"}));
}

// Even without a member the caller gets an answer; the helper checks that it comes exactly once.
TEST_F(LoginStartTest, NobodySignedInCompletesOnceWithAnError) {
    const Outcome outcome = runLoginStart();
    EXPECT_TRUE(outcome.error);
}

}  // namespace
}  // namespace tandivo::test
