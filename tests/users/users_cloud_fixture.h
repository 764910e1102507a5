#pragma once
// Phones of one deterministic World that serves the application's access rules, each with the data layer
// configured and its own member signed up and signed in; the users' cloud and public managers of the
// current phone; a recorder of every phone's events (name, user information, queue); and recorders of the
// managers' answers (value, error, queue, whether they came inside the call); tables of what the rules let
// each phone do.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/MyTD_CloudListener.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/queue.h"
#include "platform/video/video_session_service.h"
#include "tests/support/test_world.h"
#include "tests/support/video/video_session_constants.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_NetworkManager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo::test {

// What one completion received, how often, and where: the queue it ran on (none: the caller's thread,
// outside any task), and whether it came before the call that was given it returned.
template <class Value>
struct Answered {
    int calls = 0;
    std::optional<Value> value;
    std::optional<platform::Error> error;
    platform::Queue* queue = nullptr;
    bool inCall = false;

    auto completion() {
        return [this](const std::optional<Value>& v, const std::optional<platform::Error>& e) { record(v, e); };
    }
    void record(const std::optional<Value>& v, const std::optional<platform::Error>& e) {
        ++calls;
        value = v;
        error = e;
        queue = platform::Queue::current();
        inCall = calling;
    }
    // Runs the call that takes the completion, noting which answers come inside it.
    template <class Call>
    Answered& during(Call&& call) {
        calling = true;
        call();
        calling = false;
        return *this;
    }
    bool calling = false;
};

struct Written : Answered<bool> {
    MyTD_Users_NetworkManager::Completion completion() {
        return [this](const std::optional<platform::Error>& e) { record(std::nullopt, e); };
    }
};
using PublicAnswer = Answered<MyTD_User_Public>;
using PrivateAnswer = Answered<MyTD_User_Private>;
using SearchAnswer = Answered<std::vector<std::string>>;

class UsersCloudTest : public ::testing::Test {
protected:
    struct Event {
        std::string phone;
        std::string name;
        nlohmann::json userInfo;
        platform::Queue* queue = nullptr;
    };

    UsersCloudTest() { EXPECT_FALSE(MyTD_CloudRules::loadRules(world_.world())); }

    // A new phone made current, configured as the application does at launch, with a member signed up
    // (and so signed in) on it; answers the member's uid. Unless told otherwise, the member's local records
    // are made as the log-in start makes them.
    std::string startPhone(const std::string& name, const std::string& email, bool withLocalRecords = true) {
        return preparePhone(name, email, withLocalRecords, [&](auto& auth, auto done) { auth.signUp(email, "secret1", done); });
    }
    // Another phone of a member signed up before, signed in on it, with the local records; answers the uid.
    std::string signInPhone(const std::string& name, const std::string& email) {
        return preparePhone(name, email, true, [&](auto& auth, auto done) { auth.signIn(email, "secret1", done); });
    }

    // The log-in start of the current phone's member, as the log-in screen runs it, answered once.
    void runLoginStart() {
        int calls = 0;
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto&) { ++calls; });
        world_.drain();
        ASSERT_EQ(calls, 1);
    }

    // The current phone's member logs out through the application: every listener of the session stops.
    void logOut() {
        MyTandivo::loginManager().logout(nullptr);
        world_.drain();
    }
    // The current phone's member logs in again with the password, then the log-in start runs.
    void logInAgain(const std::string& email) {
        Written loggedIn;
        MyTandivo::loginManager().login(email, "secret1", loggedIn.completion());
        world_.drain();
        ASSERT_EQ(loggedIn.calls, 1);
        ASSERT_FALSE(loggedIn.error) << loggedIn.error->text();
        runLoginStart();
    }

    void publishVideoSessions() { publishVideoSessionConstants(world_.world()); }

    // The current phone's member proves its address with the code mailed to it; the phone's identity token
    // is renewed at once, so the cloud sees the verified address from the next request on.
    void proveAddress(const std::string& email) {
        auto& auth = world_.world().shared<platform::cloud::AuthServer>();
        ASSERT_FALSE(auth.sendEmailVerification(email));
        ASSERT_FALSE(auth.confirmEmailVerification(auth.emailVerificationOutbox().back().code));
        bool renewed = false;
        phone().shared<platform::cloud::AuthClient>().idToken(true, [&](const auto& token) { renewed = token.ok(); });
        world_.drain();
        ASSERT_TRUE(renewed);
    }

    // Makes the phone current (created on first use).
    void use(const std::string& name) {
        scope_.reset();
        current_ = world_.devicePtr(name);
        scope_.emplace(*current_);
    }

    platform::Device& phone() { return *current_; }
    MyTD_Users_NetworkManager& users() { return *MyTandivo::networkManager().usersNetworkManager(); }
    MyTD_Users_Public_Manager& members() { return *MyTandivo::dataManager().usersPublicManager(); }
    MyTD_User_Logged_Manager& logged() { return *MyTandivo::dataManager().userLoggedManager(); }
    MyTD_Users_Public_DBManager& publicTable() { return *MyTandivo::dbManager().usersPublicDBManager(); }
    MyTD_Users_Private_DBManager& privateTable() { return *MyTandivo::dbManager().usersPrivateDBManager(); }
    platform::cloud::DatabaseServer& server() { return world_.world().shared<platform::cloud::DatabaseServer>(); }

    // Where a phone's cloud answers and listener deliveries run, in the order the database raised them: the
    // named phone's, or the current one's.
    platform::Queue* background(const std::string& phoneName = "") {
        platform::DeviceScope scope(phoneName.empty() ? phone() : world_.device(phoneName));
        return &MyTD_CloudListener::deliveryQueue();
    }
    platform::Queue* mainQueue() { return &phone().mainQueue(); }

    // The cloud below the environment root, seen from outside the phones, past the rules.
    nlohmann::json cloud(const std::string& path) { return server().value("test_marsek/" + path); }
    void setCloud(const std::string& path, const nlohmann::json& value) {
        ASSERT_FALSE(server().setValue("test_marsek/" + path, value));
    }

    void setOnline(bool online) {
        world_.world().setReachable(phone(), online);
        world_.drain();
        ASSERT_EQ(MyTandivo::networkManager().isConnected(), online);
    }

    // The recorded events of that name, and forgets every recorded event.
    std::vector<Event> takeEvents(const std::string& name) {
        std::vector<Event> named;
        for (const auto& event : std::exchange(events_, {})) {
            if (event.name == name) named.push_back(event);
        }
        return named;
    }

    // One access of a rules table: what a phone does, and whether the rules let it.
    struct RuleCase {
        const char* name;
        const char* phone;
        std::function<std::optional<platform::Error>()> act;
        bool allowed;
    };
    // Runs each case on its phone (after reset, when given) and expects its outcome.
    void expectRules(const std::vector<RuleCase>& cases, const std::function<void()>& reset = nullptr) {
        for (const RuleCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (reset) reset();
            use(c.phone);
            const std::optional<platform::Error> outcome = c.act();
            EXPECT_EQ(!outcome, c.allowed) << (outcome ? outcome->text() : "allowed");
        }
    }

    static platform::Error generic() { return MyTD_Utils::createGenericErrorWithCode(0); }
    static platform::Error nodeMissing() { return MyTD_Utils::createGenericErrorWithCode(kUserNodeMissingCode); }
    static bool isMissing(const std::optional<platform::Error>& error) {
        return error && error->domain.empty() && error->code == kUserNodeMissingCode;
    }

    // The phone's Device goes away and the application starts again on the same data folder: configured,
    // signed in by the session it kept (as the log-in screen finds it), through the log-in start. The phone
    // stays current. beforeStart (when given) sets up the new Device before anything runs on it: the
    // phone's clock, which stands off the cloud's as it did before the restart. Without loginStart the test
    // runs the log-in start itself (out of reach, say).
    void restartPhone(const std::string& name, const std::function<void(platform::Device&)>& beforeStart = nullptr,
                      bool loginStart = true) {
        recordings_.erase(name);
        scope_.reset();
        current_.reset();
        world_.dropDevice(name);
        use(name);
        if (beforeStart) beforeStart(phone());
        record(name);
        MyTandivo::configure();
        world_.drain();
        ASSERT_TRUE(MyTandivo::loginManager().getUserLoggedId()) << "the saved session of " << name;
        world_.drain();
        if (loginStart) runLoginStart();
    }

    // Records the events of the current phone, named name.
    void record(const std::string& name) {
        recordings_[name] = platform::NotificationCenter::current().addObserver(
            std::nullopt, [this, name](const platform::Notification& note) {
                events_.push_back({name, note.name, note.userInfo, platform::Queue::current()});
            });
    }

    // Makes the phone current, records its events, configures it and signs its member in through signIn.
    template <class SignIn>
    std::string preparePhone(const std::string& name, const std::string& email, bool withLocalRecords, SignIn signIn) {
        use(name);
        record(name);
        MyTandivo::configure();
        std::string uid;
        signIn(phone().shared<platform::cloud::AuthClient>(), [&](const auto& answer) {
            if (answer.ok()) uid = answer.value->uid;
        });
        world_.drain();
        EXPECT_FALSE(uid.empty()) << "sign-in of " << email;
        EXPECT_TRUE(MyTandivo::networkManager().isConnected());
        if (withLocalRecords) logged().initialize();
        return uid;
    }

    platform::LogCapture log_;
    TestWorld world_{{{"auth.pbkdf2Iterations", "2"}, {"database.wire", "json"}}};
    std::shared_ptr<platform::Device> current_;
    std::optional<platform::DeviceScope> scope_;
    std::map<std::string, platform::Subscription> recordings_;
    std::vector<Event> events_;
};

}  // namespace tandivo::test
