/*
 * Runs registration, log-in, log-out, automatic log-in and password reset through the log-in
 * manager of LoginTest's current Device. Calls whose answer comes later are followed by
 * world_.drain() before their results are checked; log-out is checked without one. What a step did
 * shows in three places that may differ: the stored log-in record, the account signed in at the
 * service and the notifications gathered in events_. Tests therefore clear events_ after their
 * set-up, so that the step under test alone is counted.
 */
#include <algorithm>

#include "platform/cloud/auth/client.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/json.h"
#include "tests/users/login_fixture.h"

namespace tandivo::test {
namespace {

using LoginManagerTest = LoginTest;

TEST_F(LoginManagerTest, RecordReadsItsDefaultsAndLogoutWithoutCurrentUserSwitchesTheEmptyKey) {
    MyTD_Login_User& record = *login().loginUser();
    EXPECT_EQ(record.getAutoLogin("never-seen"), MyTD_USER_AUTO_LOGIN_OFF);
    // Values never saved read as empty strings, so a caller can ask for an unknown id without
    // checking first.
    for (const auto& value : {record.getName("never-seen"), record.getEmail("never-seen"), record.getToken("x"),
                              record.getCurrentUserIdLoggedIn(), record.getLastUserIdLoggeidIn()}) {
        EXPECT_EQ(value, "");
    }
    // Switched on first, so that the OFF found below must have been written by saveLogout().
    record.saveAutoLogin(MyTD_USER_AUTO_LOGIN_ON, "");
    record.saveLogout();
    // Read straight from UserDefaults: getAutoLogin() answers OFF for a value never saved too, and
    // could not tell a written OFF from a missing one.
    EXPECT_EQ(platform::UserDefaults::current().stringValue("_MY_TD_CURRENT_MyTD_USER_AUTO_LOGIN"),
              MyTD_USER_AUTO_LOGIN_OFF);
    EXPECT_EQ(record.getCurrentUserIdLoggedIn(), "");
}

TEST_F(LoginManagerTest, RegistrationKeepsTheFormAnswersButNoPasswordAndLogsNobodyIn) {
    const std::string uid = registerMember("ana@example.com");
    const MyTD_Login_User& record = *login().loginUser();
    // The new member becomes the last user but not the current one, which stays blank until
    // login() succeeds.
    EXPECT_EQ(record.getLastUserIdLoggeidIn(), uid);
    EXPECT_EQ(record.getCurrentUserIdLoggedIn(), "");
    EXPECT_EQ(record.getAutoLogin(uid), MyTD_USER_AUTO_LOGIN_OFF);
    EXPECT_EQ(record.getName(uid), "Ana");
    EXPECT_EQ(record.getSurname(uid), "Rossi");
    EXPECT_EQ(record.getEmail(uid), "ana@example.com");
    EXPECT_EQ(record.getCity(uid), "Turin");
    EXPECT_EQ(record.getAffiliation(uid), "Molinette");
    EXPECT_EQ(record.getSpecialization(uid), "CARDIO");
    EXPECT_EQ(login().getUserLoggedId(), uid);  // the service signed the new account in
    EXPECT_FALSE(login().isUserLogged());       // but nobody logged in through the log-in manager
    // The names are searched and not compared as a whole, so other events posted during
    // registration do not matter.
    const auto names = eventNames();
    EXPECT_EQ(std::find(names.begin(), names.end(), MyTD_EVENT_LOGGED_IN), names.end());
    // Looking through the Device's files and its log catches a password written by any layer below
    // the manager, not just one kept in the record.
    EXPECT_FALSE(folderContains(current_->dataFolder(), kPassword));
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(LoginManagerTest, FailedRegistrationAndLoginSaveAndPostNothing) {
    registerMember("ana@example.com");
    // A marker that is no real user id: if either failure saved anything as the last user,
    // "before" would be gone.
    login().loginUser()->saveLastUserIdLoggeidIn("before");
    std::optional<platform::Error> registrationError;
    // The address already belongs to the member registered above, so the service refuses and the
    // completion gets an error in place of a user id.
    login().registerNewUser("B", "C", "ana@example.com", "other-pass", "", "", "",
                            [&](const auto& userId, const auto& error) {
                                EXPECT_FALSE(userId);
                                registrationError = error;
                            });
    world_.drain();
    // Empty both when the completion never ran and when it brought no error; the assertion has to
    // come before the next line reads the code.
    ASSERT_TRUE(registrationError);
    EXPECT_NE(registrationError->code, 0);  // the service's own code reaches the caller

    events_.clear();
    const auto loginError = loginMember("ana@example.com", "wrong-pass");
    ASSERT_TRUE(loginError);
    EXPECT_EQ(login().loginUser()->getLastUserIdLoggeidIn(), "before");
    EXPECT_EQ(login().loginUser()->getCurrentUserIdLoggedIn(), "");
    EXPECT_TRUE(std::none_of(events_.begin(), events_.end(),
                             [](const Event& event) { return event.name == MyTD_EVENT_LOGGED_IN; }));
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find("wrong-pass"), std::string::npos) << line;
}

TEST_F(LoginManagerTest, LoginPostsOnMainBeforeTheCompletionAndARestartLogsInFromTheSavedSessionAlone) {
    const std::string uid = registerMember("ana@example.com");
    std::vector<std::string> order;
    auto watch = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_LOGGED_IN, [&](const platform::Notification&) { order.push_back("event"); });
    login().login("ana@example.com", kPassword, [&](const auto& error) {
        EXPECT_FALSE(error);
        EXPECT_TRUE(current_->isMainQueueCurrent());
        EXPECT_EQ(login().loginUser()->getCurrentUserIdLoggedIn(), uid);  // saved before the completion
        order.push_back("completion");
    });
    world_.drain();
    // Observers of the event run before the caller's completion; log-out has the opposite order.
    EXPECT_EQ(order, (std::vector<std::string>{"event", "completion"}));
    const auto loggedIn = std::find_if(events_.begin(), events_.end(),
                                       [](const Event& event) { return event.name == MyTD_EVENT_LOGGED_IN; });
    ASSERT_NE(loggedIn, events_.end());
    EXPECT_TRUE(loggedIn->onMain);
    EXPECT_EQ(loggedIn->userInfo, (nlohmann::json{{"MyTD_EVENT_USERINFO_USER_ID", uid}}));
    EXPECT_TRUE(login().isUserLogged());
    EXPECT_EQ(login().loginUser()->getAutoLogin(uid), MyTD_USER_AUTO_LOGIN_ON);
    // Lets go of the observer before the phone restarts; order has been checked by then and takes
    // no more entries.
    watch = {};

    // After the restart the phone has what its data folder kept. The password is not in there, so
    // autoLogin() must manage with the saved session.
    restart("phone");
    EXPECT_FALSE(folderContains(current_->dataFolder(), kPassword));
    events_.clear();
    // Run as the main queue and checked without a drain: the member is logged in and the event
    // posted when autoLogin() returns.
    current_->runAsMain([&] { EXPECT_TRUE(login().autoLogin()); });
    EXPECT_TRUE(login().isUserLogged());
    ASSERT_FALSE(events_.empty());
    EXPECT_TRUE(events_.back().onMain);
    EXPECT_EQ(login().getUserLoggedId(), uid);
    EXPECT_EQ(loginEvents(), std::vector<std::string>{MyTD_EVENT_LOGGED_IN});
}

// Takes the two conditions apart. After registration there is a session but the switch is off,
// after a log-out there is neither, and after a sign-out at the AuthClient the switch is on
// without a session. autoLogin() must refuse all three.
TEST_F(LoginManagerTest, AutoLoginNeedsTheSwitchOnAndTheSavedSessionOfTheLastUser) {
    const std::string uid = registerMember("ana@example.com");
    EXPECT_FALSE(login().autoLogin()) << "registered only: the switch is off";
    ASSERT_FALSE(loginMember("ana@example.com"));
    login().logout(nullptr);
    EXPECT_FALSE(login().autoLogin()) << "logged out: switch off and no session";
    ASSERT_FALSE(loginMember("ana@example.com"));
    // Signed out behind the log-in record's back: the switch is still on but there is no session to use.
    (void)current_->shared<platform::cloud::AuthClient>().signOut();
    events_.clear();
    EXPECT_FALSE(login().autoLogin());
    EXPECT_TRUE(loginEvents().empty());
    // A refused automatic log-in is not a log-out: the switch stays as it was.
    EXPECT_EQ(login().loginUser()->getAutoLogin(uid), MyTD_USER_AUTO_LOGIN_ON);
}

TEST_F(LoginManagerTest, LogoutResetsTheRecordAndPostsOnTheCallersThreadAfterTheCompletion) {
    const std::string uid = registerMember("ana@example.com");
    ASSERT_FALSE(loginMember("ana@example.com"));
    events_.clear();
    std::vector<std::string> order;
    auto watch = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_LOGGED_OUT, [&](const platform::Notification&) { order.push_back("event"); });
    login().logout([&](const auto& error) {
        EXPECT_FALSE(error);
        order.push_back("completion");
    });
    // Synchronous: nothing needs draining for the whole sequence.
    EXPECT_EQ(order, (std::vector<std::string>{"completion", "event"}));
    EXPECT_FALSE(login().isUserLogged());
    EXPECT_FALSE(login().getUserLoggedId());
    const MyTD_Login_User& record = *login().loginUser();
    EXPECT_EQ(record.getCurrentUserIdLoggedIn(), "");
    // Log-out blanks the current id and turns the switch off, but the last user's id and form
    // answers stay readable.
    EXPECT_EQ(record.getLastUserIdLoggeidIn(), uid);
    EXPECT_EQ(record.getEmail(uid), "ana@example.com");
    EXPECT_EQ(record.getAutoLogin(uid), MyTD_USER_AUTO_LOGIN_OFF);
    login().logout(nullptr);  // no completion: still the whole sequence and its event
    // The first log-out left two entries; this one adds the event alone, which makes three,
    // although nobody was logged in any more.
    EXPECT_EQ(order.back(), "event");
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(LoginManagerTest, LoggingInAsAnotherMemberLogsThePreviousOneOutFirst) {
    const std::string ana = registerMember("ana@example.com");
    const std::string bea = registerMember("bea@example.com", "Bea");
    ASSERT_FALSE(loginMember("ana@example.com"));
    events_.clear();
    ASSERT_FALSE(loginMember("bea@example.com"));
    EXPECT_EQ(loginEvents(), (std::vector<std::string>{MyTD_EVENT_LOGGED_OUT, MyTD_EVENT_LOGGED_IN}));
    // The implied log-out turns Ana's switch off just as a log-out of her own would.
    EXPECT_EQ(login().loginUser()->getAutoLogin(ana), MyTD_USER_AUTO_LOGIN_OFF);
    EXPECT_EQ(login().loginUser()->getCurrentUserIdLoggedIn(), bea);
    EXPECT_EQ(login().loginUser()->getLastUserIdLoggeidIn(), bea);

    // Bea is still logged in here, so the single event below shows that the log-out depends on the
    // account being a different one.
    events_.clear();
    ASSERT_FALSE(loginMember("bea@example.com"));  // the same account again: no log-out
    EXPECT_EQ(loginEvents(), std::vector<std::string>{MyTD_EVENT_LOGGED_IN});
}

TEST_F(LoginManagerTest, PasswordResetReachesTheServiceAndItsRefusalTheCaller) {
    registerMember("ana@example.com");
    for (const auto& [email, fails] : std::vector<std::pair<std::string, bool>>{{"ana@example.com", false},
                                                                                {"nobody@example.com", true}}) {
        // The outer optional tells whether the completion ran, the inner one holds its error. With
        // a single optional, a success and a call that never answered would look the same.
        std::optional<std::optional<platform::Error>> answer;
        login().forgotPassword(email, [&](const auto& error) { answer = error; });
        world_.drain();
        ASSERT_TRUE(answer) << email;
        EXPECT_EQ(answer->has_value(), fails) << email;
    }
    login().forgotPassword("ana@example.com", nullptr);  // no completion is fine
    world_.drain();
}

}  // namespace
}  // namespace tandivo::test
