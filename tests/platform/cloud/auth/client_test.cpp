/*
 * Drives an account client on simulated Devices against the account service of the same World,
 * through sign-up, sign-in, renewal, password reset, custom tokens and restarts. Most tests use a
 * fixture whose helpers start a call, drain the World's queues and hand back the answer, so an
 * asynchronous exchange reads like a plain call. Tests about overlapping calls leave that drain
 * out, so that a second call starts before the first is answered. State is checked on both sides:
 * the client's current user, the Device's credentials and its saved session file, and what the
 * service accepts. The last tests make their own Worlds, to restart one on the same folder or to
 * run it with real threads.
 */
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/files.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/error_code.h"
#include "tests/support/test_world.h"

using platform::Device;
using platform::Result;
using platform::cloud::AuthClient;
using platform::cloud::AuthError;
using platform::cloud::AuthServer;
using platform::cloud::AuthUser;
using tandivo::test::TestWorld;

namespace {

// Given to the service as its identity token lifetime and used again as the step of the clock, so
// the two stay equal: advancing by it takes a token issued before the step to its end.
constexpr int64_t kLifetimeMs = 60'000;

using tandivo::test::code;

// Each test gets a World of its own with empty accounts, so the same addresses can be used again
// from one test to the next.
class AuthClientTest : public ::testing::Test {
protected:
    // Two rounds of password hashing keep the many sign-ups and sign-ins here quick; no test below
    // depends on the number.
    TestWorld t{{{"auth.pbkdf2Iterations", "2"}, {"auth.idTokenLifetimeMs", std::to_string(kLifetimeMs)}}};

    // Looked up anew at each use rather than kept: after dropDevice the same name gives the client
    // of the Device made anew, while a reference taken earlier would belong to the one dropped.
    AuthClient& client(const std::string& device) { return t.device(device).shared<AuthClient>(); }
    AuthServer& server() { return t.world().shared<AuthServer>(); }

    // The completion writes into a local, so the drain must come before the return. A completion
    // that never ran gives a failure with domain "test" and code -1, which no expected AuthError
    // check takes for an answer of the service, instead of reading an empty optional.
    Result<AuthUser> signUp(const std::string& device, const std::string& email, const std::string& password) {
        std::optional<Result<AuthUser>> answer;
        client(device).signUp(email, password, [&](const Result<AuthUser>& got) { answer = got; });
        t.drain();
        return answer.value_or(Result<AuthUser>::failure(platform::Error{"test", -1, "no answer"}));
    }
    // Works as signUp does, drain included; a test that needs the sign-in still under way calls
    // the client itself.
    Result<AuthUser> signIn(const std::string& device, const std::string& email, const std::string& password) {
        std::optional<Result<AuthUser>> answer;
        client(device).signIn(email, password, [&](const Result<AuthUser>& got) { answer = got; });
        t.drain();
        return answer.value_or(Result<AuthUser>::failure(platform::Error{"test", -1, "no answer"}));
    }
    // The refresh token of the session the Device keeps ("" when it keeps none).
    std::string savedRefreshToken(const std::string& device) {
        // Cut out by plain text search, so it relies on the file having no space after the colon
        // and no escaped quote in the token. The searched name is 16 characters with its opening
        // quote: found at 10, the token starts at 26 and runs up to the next quote.
        const auto saved = platform::readFile(t.device(device).libraryFolder() / "auth_session.json");
        const std::string text = saved ? platform::textOf(*saved) : "", name = "\"refreshToken\":\"";
        const size_t at = text.find(name);
        if (at == std::string::npos) return "";
        return text.substr(at + name.size(), text.find('"', at + name.size()) - at - name.size());
    }
    // Whether the Device's Credentials name uid with an identity token the service accepts now.
    bool credentialsValidFor(const std::string& device, const std::string& uid) {
        const auto value = t.device(device).credentials().get();
        // The service is asked as well because the Device may go on holding a token that has
        // lapsed. The claims are read only once ok() holds, which the order of the && below
        // ensures.
        const auto claims = server().verifyIdToken(value.idToken);
        return value.userId == uid && claims.ok() && claims.value->uid == uid;
    }
};

// Follows one session through two restarts, one while signed in and one after signing out,
// checking the client, the credentials and the service each time.
TEST_F(AuthClientTest, SignUpSurvivesARestartOfTheDeviceAndSignOutDoesNot) {
    const auto made = signUp("a", "Ada@Example.com", "correct horse");
    ASSERT_TRUE(made.ok()) << made.error->text();
    const std::string uid = made.value->uid;
    EXPECT_EQ(client("a").currentUser(), (AuthUser{uid, "Ada@Example.com"}));
    EXPECT_TRUE(credentialsValidFor("a", uid));

    t.dropDevice("a");
    EXPECT_EQ(client("a").currentUser(), (AuthUser{uid, "Ada@Example.com"})) << "restarted Device still signed in";
    EXPECT_TRUE(credentialsValidFor("a", uid)) << "restore gives a fresh identity token at once";

    // Read before the sign-out, which takes the saved session away; afterwards there would be no
    // token left to try at the service.
    const std::string token = savedRefreshToken("a");
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(client("a").signOut().has_value());
    t.drain();
    // Asked after the drain, so that what the sign-out sends to the service has been handled
    // first.
    EXPECT_FALSE(server().refresh(token).ok()) << "the session ended at the service too";
    EXPECT_EQ(client("a").currentUser(), std::nullopt);
    EXPECT_EQ(t.device("a").credentials().get(), platform::CredentialsValue{});

    t.dropDevice("a");
    EXPECT_EQ(client("a").currentUser(), std::nullopt) << "signed out stays signed out after a restart";
    EXPECT_TRUE(signIn("a", "ada@example.com", "correct horse").ok()) << "e-mail is matched without regard to case";
}

// A sign-out whose saved session cannot be removed says so: the next start would sign the member in again.
TEST_F(AuthClientTest, ASignOutThatCannotRemoveTheSavedSessionSaysSo) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    const auto file = t.device("a").libraryFolder() / "auth_session.json";
    ASSERT_TRUE(std::filesystem::remove(file));
    // A folder with another folder inside now stands under the file's name. Removing a path fails
    // on a folder that is not empty, which gives the failure on any account the tests run under,
    // where taking away permissions would not stop a privileged one.
    std::filesystem::create_directories(file / "in-the-way");
    EXPECT_TRUE(client("a").signOut().has_value());
    EXPECT_EQ(client("a").currentUser(), std::nullopt) << "signed out all the same in this run";
}

// An identity token asked for just before the member signs out: its answer, coming after, signs nobody in
// again and saves no session.
TEST_F(AuthClientTest, ARenewalAnsweredAfterASignOutLeavesTheMemberSignedOut) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    // Asks for a new token, not the one held, and takes no answer. With no drain before the
    // sign-out, the renewal is still unanswered when the session goes.
    client("a").idToken(true, nullptr);
    ASSERT_FALSE(client("a").signOut().has_value());
    t.drain();
    EXPECT_EQ(client("a").currentUser(), std::nullopt);
    // Checked apart from the current user: a late answer that wrote the file again would show only
    // at the next start.
    EXPECT_FALSE(std::filesystem::exists(t.device("a").libraryFolder() / "auth_session.json"));
}

// Signed in as another member without signing out: the new session is the one saved, so that a restart
// finds it; the one before it ends at the service; and the listeners hear of the new member.
TEST_F(AuthClientTest, ASignInOverAnotherMemberTakesItsPlaceEverywhere) {
    const auto ada = signUp("a", "ada@example.com", "secret1");
    const auto bea = signUp("b", "bea@example.com", "secret2");
    ASSERT_TRUE(ada.ok() && bea.ok());
    // Taken now because the sign-in below replaces the saved session, and with it the only copy
    // the test can read.
    const std::string adasToken = savedRefreshToken("a");
    ASSERT_FALSE(adasToken.empty());
    // Subscribed while ada is signed in, so the first call tells of her. The expected list has no
    // empty entry between the two members: the change is told as one step, not as a sign-out
    // followed by a sign-in.
    std::vector<std::optional<AuthUser>> heard;
    auto subscription = client("a").addStateListener([&](const std::optional<AuthUser>& user) { heard.push_back(user); });

    ASSERT_TRUE(signIn("a", "bea@example.com", "secret2").ok());
    const std::vector<std::optional<AuthUser>> told = {AuthUser{ada.value->uid, "ada@example.com"}, AuthUser{bea.value->uid, "bea@example.com"}};
    EXPECT_EQ(heard, told);
    EXPECT_FALSE(server().refresh(adasToken).ok()) << "ada's session ended";
    t.dropDevice("a");
    EXPECT_EQ(client("a").currentUser(), (AuthUser{bea.value->uid, "bea@example.com"})) << "restarted";
}

// A renewal that finds its session ended (by a password reset) and answers once the member signed in again
// leaves the session signed in since.
TEST_F(AuthClientTest, ARenewalOfAnEndedSessionAnsweredAfterANewSignInLeavesTheNewOne) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    const auto bea = signUp("b", "bea@example.com", "secret2");
    ASSERT_TRUE(bea.ok());
    ASSERT_FALSE(server().sendPasswordReset("ada@example.com"));
    // The reset ends ada's session at the service, yet Device a has not heard of it and still
    // holds her as its user.
    ASSERT_FALSE(server().confirmPasswordReset(server().passwordResetOutbox().back().code, "secret3"));
    client("a").signIn("bea@example.com", "secret2", [](const Result<AuthUser>&) {});
    // Asked while the sign-in above is still unanswered, so it goes out for ada's ended session.
    // Its refusal must count against that session alone; applied to whichever session is current
    // when it arrives, it would sign bea out.
    client("a").idToken(true, nullptr);
    t.drain();
    EXPECT_EQ(client("a").currentUser(), (AuthUser{bea.value->uid, "bea@example.com"}));
}

// Each row is one attempt on the same signed-out Device, and must give the named code in the auth
// domain and leave nobody signed in.
TEST_F(AuthClientTest, ErrorsCarryTheCodesTheAccountScreensMap) {
    ASSERT_TRUE(signUp("a", "taken@example.com", "secret1").ok());
    ASSERT_FALSE(client("a").signOut().has_value());
    struct Case {
        bool signUp;
        std::string email, password;
        AuthError expected;
    };
    // Rows run in order against the one account made above. At most two wrong passwords go to it,
    // under the five after which the lock test below sees TooManyRequests; rows added for the same
    // address count towards that. The byte C3 opens a two-byte UTF-8 character that the "@" after
    // it cannot finish, which makes those addresses malformed.
    const std::vector<Case> cases = {
        {true, "", "secret1", AuthError::MissingEmail},
        {true, "no-at-sign", "secret1", AuthError::InvalidEmail},
        {true, "a@nodot", "secret1", AuthError::InvalidEmail},
        {true, "two@@example.com", "secret1", AuthError::InvalidEmail},
        {true, "sp ace@example.com", "secret1", AuthError::InvalidEmail},
        {true, "caf\xC3@example.com", "secret1", AuthError::InvalidEmail},  // not UTF-8
        {true, "taken@example.com", "secret1", AuthError::EmailAlreadyInUse},
        {true, "TAKEN@example.com", "another1", AuthError::EmailAlreadyInUse},
        {true, "new@example.com", "12345", AuthError::WeakPassword},
        {true, "new@example.com", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", AuthError::WeakPassword},  // 5 characters, 10 bytes
        {false, "", "secret1", AuthError::MissingEmail},
        {false, "no-at-sign", "secret1", AuthError::InvalidEmail},
        {false, "caf\xC3@example.com", "secret1", AuthError::InvalidEmail},
        {false, "nobody@example.com", "secret1", AuthError::UserNotFound},
        {false, "taken@example.com", "Secret1", AuthError::WrongPassword},
        {false, "taken@example.com", "", AuthError::WrongPassword},
    };
    for (const auto& c : cases) {
        const auto answer = c.signUp ? signUp("a", c.email, c.password) : signIn("a", c.email, c.password);
        ASSERT_FALSE(answer.ok()) << c.email;
        EXPECT_EQ(answer.error->domain, platform::cloud::kAuthErrorDomain) << c.email;
        // The message names the operation because the same address and password appear in sign-up
        // and sign-in rows with different codes.
        EXPECT_EQ(answer.error->code, code(c.expected)) << (c.signUp ? "sign-up " : "sign-in ") << c.email;
        EXPECT_EQ(client("a").currentUser(), std::nullopt) << "a refusal signs nobody in";
    }
}

// Looks for the password as typed in every regular file under the World's folder, then checks who
// may read the files that hold secrets.
TEST_F(AuthClientTest, NeitherTheAccountStoreNorTheDeviceKeepsThePassword) {
    const std::string password = "Pa55word-that-must-not-leak";
    ASSERT_TRUE(signUp("a", "ada@example.com", password).ok());
    // A second Device signs in so that the password has gone through both ways in, and a second
    // saved session is there to search.
    ASSERT_TRUE(signIn("b", "ada@example.com", password).ok());
    // Counted so that the search cannot pass by finding nothing to read, as it would if the folder
    // were empty or another one.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(t.folder())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const auto bytes = platform::readFile(entry.path());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(platform::textOf(*bytes).find(password), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 3) << "account store and two saved sessions";
    for (const auto& file : {server().folder() / "accounts.json", server().folder() / "token_secret",
                             t.device("a").libraryFolder() / "auth_session.json"}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // Masked to the permission bits, the mode must be exactly 0600: read and write for the
        // owner, nothing for group or others.
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }
}

// Nothing is drained between the calls and the first checks, which is what shows that neither the
// listener nor the completion runs inside the call that caused it.
TEST_F(AuthClientTest, CompletionsAndStateListenersRunLaterOnTheMainQueue) {
    Device& a = t.device("a");
    std::vector<std::optional<AuthUser>> states;
    // Gathered with |= over every callback, so one call off the main queue is remembered to the
    // end whatever the later ones do.
    bool offMain = false;
    auto subscription = client("a").addStateListener([&](const std::optional<AuthUser>& user) {
        offMain |= !a.isMainQueueCurrent();
        states.push_back(user);
    });
    bool completed = false;
    client("a").signUp("ada@example.com", "secret1", [&](const Result<AuthUser>&) {
        offMain |= !a.isMainQueueCurrent();
        completed = true;
    });
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(completed) << "never inside the call";
    t.drain();
    ASSERT_TRUE(completed);
    // The first call tells the state found when subscribing, nobody, and the second the sign-up,
    // even though both are delivered only in the drain that follows the sign-up call.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], std::nullopt);
    ASSERT_TRUE(states[1]);
    EXPECT_EQ(states[1]->email, "ada@example.com");

    EXPECT_FALSE(client("a").signOut());
    t.drain();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[2], std::nullopt);

    // The subscription holds the listener in place: letting it go ends the calls, so the count
    // must stay at three through the sign-in that follows.
    subscription.reset();
    EXPECT_TRUE(signIn("a", "ada@example.com", "secret1").ok());
    EXPECT_EQ(states.size(), 3u) << "a removed listener hears nothing";
    EXPECT_FALSE(offMain);
}

// Both a sign-up and a password reset are tried out of reach, then the Device is brought back to
// see what the service learned.
TEST_F(AuthClientTest, AnUnreachableDeviceFailsAtOnceWithTheNetworkError) {
    t.world().setReachable(t.device("a"), false);
    const auto answer = signUp("a", "ada@example.com", "secret1");
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error->code, code(AuthError::NetworkError));

    // Two levels of optional: the outer one says that the completion ran, the inner one holds its
    // error if there was one. Both are tested below before the code is read.
    std::optional<platform::OptionalError> reset;
    client("a").sendPasswordReset("ada@example.com", [&](const platform::OptionalError& error) { reset = error; });
    t.drain();
    ASSERT_TRUE(reset && *reset);
    EXPECT_EQ((*reset)->code, code(AuthError::NetworkError));

    t.world().setReachable(t.device("a"), true);
    // Had the sign-up reached the service, the account would exist and this sign-in would succeed
    // instead.
    EXPECT_EQ(signIn("a", "ada@example.com", "secret1").error->code, code(AuthError::UserNotFound))
        << "the refused sign-up never reached the service";
}

// Takes the service's clock past a token's end three ways: the old token by itself, the client
// renewing while in reach, and the client cut off.
TEST_F(AuthClientTest, AnIdentityTokenExpiresButTheClientRenewsItsOwnInTime) {
    const auto made = signUp("a", "ada@example.com", "secret1");
    ASSERT_TRUE(made.ok());
    // A copy of the first token, kept to be tried later; the Device's own is replaced by the
    // renewal during the advance.
    const std::string first = t.device("a").credentials().get().idToken;
    ASSERT_TRUE(server().verifyIdToken(first).ok());

    // One whole lifetime, 60,000 ms: a token is refused at its end already, not only after it.
    t.advance(kLifetimeMs);
    const auto expired = server().verifyIdToken(first);
    ASSERT_FALSE(expired.ok());
    EXPECT_EQ(expired.error->code, code(AuthError::UserTokenExpired));
    EXPECT_TRUE(credentialsValidFor("a", made.value->uid)) << "renewed before the old one ran out";

    // Cut off when renewal is due: the token lapses, and is renewed once the Device is back.
    t.world().setReachable(t.device("a"), false);
    // Two lifetimes, so that even a token renewed just before the cut has run out.
    t.advance(2 * kLifetimeMs);
    EXPECT_FALSE(credentialsValidFor("a", made.value->uid));
    t.world().setReachable(t.device("a"), true);
    // No token is asked for here: coming back in reach is enough for the client to make up the
    // renewal it missed.
    t.drain();
    EXPECT_TRUE(credentialsValidFor("a", made.value->uid));

    std::optional<Result<std::string>> token;
    // Without force the client hands out the token it holds, so it must be the very one in the
    // Device's credentials.
    client("a").idToken(false, [&](const Result<std::string>& got) { token = got; });
    t.drain();
    ASSERT_TRUE(token && token->ok());
    EXPECT_EQ(*token->value, t.device("a").credentials().get().idToken);
}

// Back in reach with no renewal missed meanwhile, the Device keeps its token: a renewal at every reconnection
// would ask the service once per network change.
TEST_F(AuthClientTest, BackInReachWithTheTokenStillFreshRenewsNothing) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    const std::string first = t.device("a").credentials().get().idToken;
    t.world().setReachable(t.device("a"), false);
    // One second of the 60 a token lives, well before a renewal is due; the same token afterwards
    // shows that none was made.
    t.advance(1'000);
    t.world().setReachable(t.device("a"), true);
    t.drain();
    EXPECT_EQ(t.device("a").credentials().get().idToken, first);
}

// A renewal asked for that fails answers its caller with the failure: out of reach, the member stays signed in;
// a session ended elsewhere signs the member out.
TEST_F(AuthClientTest, AFailedRenewalAnswersItsCallerWithTheFailure) {
    struct Case {
        std::string name;
        std::string device;
        std::string email;
        bool unreachable;
        AuthError expected;
        bool signedInAfter;
    };
    // Each case has its own Device and address, so the outcome of the first cannot reach the
    // second.
    for (const Case& c : {Case{"out of reach", "a", "ada@example.com", true, AuthError::NetworkError, true},
                          Case{"session ended by a password reset", "b", "bea@example.com", false, AuthError::InvalidUserToken, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signUp(c.device, c.email, "secret1").ok());
        if (c.unreachable) {
            t.world().setReachable(t.device(c.device), false);
        } else {
            // The reset goes straight to the service, so the client learns that its session ended
            // only from the refused renewal.
            ASSERT_FALSE(server().sendPasswordReset(c.email));
            ASSERT_FALSE(server().confirmPasswordReset(server().passwordResetOutbox().back().code, "secret3"));
        }
        std::optional<Result<std::string>> token;
        client(c.device).idToken(true, [&](const Result<std::string>& got) { token = got; });
        t.drain();
        ASSERT_TRUE(token) << "the caller is answered";
        ASSERT_FALSE(token->ok());
        EXPECT_EQ(token->error->code, code(c.expected));
        // Being out of reach says nothing about the session, so it is kept; InvalidUserToken says
        // that it is gone, so the client drops it.
        EXPECT_EQ(client(c.device).currentUser().has_value(), c.signedInAfter);
        // Puts back what the first case cut; for the second the Device was in reach all along.
        t.world().setReachable(t.device(c.device), true);
    }
}

// Even a forced request is answered through its completion, with NoSignedInUser, rather than left
// without an answer.
TEST_F(AuthClientTest, IdTokenWithoutASignedInUserIsRefused) {
    std::optional<Result<std::string>> token;
    client("a").idToken(true, [&](const Result<std::string>& got) { token = got; });
    t.drain();
    ASSERT_TRUE(token);
    ASSERT_FALSE(token->ok());
    EXPECT_EQ(token->error->code, code(AuthError::NoSignedInUser));
}

// Three Devices share one account: a and b hold sessions from before the reset, c signs in after
// it. The first two must end and the third live on.
TEST_F(AuthClientTest, APasswordResetEndsTheOtherSessionsAndTheOldPassword) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    ASSERT_TRUE(signIn("b", "ada@example.com", "secret1").ok());

    std::optional<platform::OptionalError> sent;
    client("a").sendPasswordReset("ADA@example.com", [&](const platform::OptionalError& error) { sent = error; });
    t.drain();
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->has_value());
    const auto outbox = server().passwordResetOutbox();
    ASSERT_EQ(outbox.size(), 1u);
    // The request was written in capitals; the mail goes to the address as the account holds it.
    EXPECT_EQ(outbox[0].email, "ada@example.com");

    EXPECT_FALSE(server().confirmPasswordReset(outbox[0].code, "brand-new").has_value());
    // The code was used up by the reset just above, so the second try fails and "brand-new" stays
    // the password, as the sign-ins below confirm.
    EXPECT_EQ(server().confirmPasswordReset(outbox[0].code, "another1")->code, code(AuthError::InvalidResetCode))
        << "single use";
    EXPECT_EQ(signIn("c", "ada@example.com", "secret1").error->code, code(AuthError::WrongPassword));
    EXPECT_TRUE(signIn("c", "ada@example.com", "brand-new").ok());

    // The reset ended every session of the account: a restart finds none, and b's next renewal signs it out.
    t.dropDevice("a");
    // The restarted client finds the saved session refused by the service, so it starts with
    // nobody signed in and takes the file away with it.
    EXPECT_EQ(client("a").currentUser(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(t.device("a").libraryFolder() / "auth_session.json"));
    // Device b was neither restarted nor told. Within one lifetime its renewal falls due and is
    // refused, which signs it out and empties its credentials.
    t.advance(kLifetimeMs);
    EXPECT_EQ(client("b").currentUser(), std::nullopt);
    EXPECT_EQ(t.device("b").credentials().get(), platform::CredentialsValue{});
    EXPECT_TRUE(client("c").currentUser()) << "the session opened with the new password lives on";

    std::optional<platform::OptionalError> unknown;
    client("a").sendPasswordReset("nobody@example.com", [&](const platform::OptionalError& error) { unknown = error; });
    t.drain();
    ASSERT_TRUE(unknown && *unknown);
    EXPECT_EQ((*unknown)->code, code(AuthError::UserNotFound));
}

// An address is the account's only once a code mailed to it came back: by the verification mail or by a
// password reset. Identity tokens say so from the next one issued, also after the World restarts.
TEST_F(AuthClientTest, AnAddressIsVerifiedOnlyByACodeMailedToIt) {
    const auto made = signUp("a", "ada@example.com", "correct horse");
    ASSERT_TRUE(made.ok());
    // Reads what the service sees in the Device's present token. "refused" keeps a token that does
    // not open apart from "", which means that it opens but names no verified address.
    const auto verifiedEmail = [&] {
        const auto claims = server().verifyIdToken(t.device("a").credentials().get().idToken);
        return claims.ok() ? claims.value->verifiedEmail() : std::string("refused");
    };
    // A token keeps the claims it was issued with, so a verification shows only once a new one has
    // been fetched.
    const auto renew = [&] {
        client("a").idToken(true, [](const Result<std::string>&) {});
        t.drain();
    };
    EXPECT_FALSE(made.value->emailVerified);
    EXPECT_EQ(verifiedEmail(), "");

    // With value_or, a code wrongly accepted fails the comparison instead of reading an error that
    // is not there.
    EXPECT_EQ(server().confirmEmailVerification("guessed").value_or(platform::Error{}).code, code(AuthError::InvalidResetCode));
    ASSERT_FALSE(server().sendEmailVerification("ADA@example.com"));
    const auto mail = server().emailVerificationOutbox().back();
    EXPECT_EQ(mail.email, "ada@example.com");
    EXPECT_EQ(verifiedEmail(), "") << "a token issued before the code came back";
    ASSERT_FALSE(server().confirmEmailVerification(mail.code));
    EXPECT_EQ(server().confirmEmailVerification(mail.code).value_or(platform::Error{}).code, code(AuthError::InvalidResetCode)) << "used";
    renew();
    EXPECT_EQ(verifiedEmail(), "ada@example.com");

    // The renewal after the restart works from the saved session, so the verified address it
    // carries comes from the stored account and not from the earlier token.
    t.restart();
    renew();
    EXPECT_EQ(verifiedEmail(), "ada@example.com") << "kept with the account";

    // A reset by the address's owner verifies it too.
    ASSERT_TRUE(signUp("b", "bea@example.com", "correct horse").ok());
    ASSERT_FALSE(server().sendPasswordReset("bea@example.com"));
    ASSERT_FALSE(server().confirmPasswordReset(server().passwordResetOutbox().back().code, "battery staple"));
    // Signed in from a Device that had no part in the reset, so the verified mark is the one the
    // service answers with.
    const auto owner = signIn("c", "bea@example.com", "battery staple");
    ASSERT_TRUE(owner.ok());
    EXPECT_TRUE(owner.value->emailVerified);
}

// Five wrong passwords are each answered as wrong; the sixth attempt is refused before the right
// password can help.
TEST_F(AuthClientTest, RepeatedWrongPasswordsLockTheAccountForAWhile) {
    ASSERT_TRUE(signUp("a", "ada@example.com", "secret1").ok());
    EXPECT_FALSE(client("a").signOut());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signIn("a", "ada@example.com", "wrong-one").error->code, code(AuthError::WrongPassword));
    EXPECT_EQ(signIn("a", "ada@example.com", "secret1").error->code, code(AuthError::TooManyRequests))
        << "even the right password waits";
    // 300,000 ms, after which the lock has ended by itself, with no reset or other call in
    // between.
    t.advance(5 * 60 * 1000);
    EXPECT_TRUE(signIn("a", "ada@example.com", "secret1").ok());
}

// A custom token opens a session for the uid it was minted for, here one that never signed up;
// anything altered, of another kind or too old is refused.
TEST_F(AuthClientTest, CustomTokensSignInTheirUidAndNothingElse) {
    const auto minted = server().mintCustomToken("peer-1");
    ASSERT_TRUE(minted.ok());
    std::optional<Result<AuthUser>> answer;
    client("a").signInWithCustomToken(*minted.value, [&](const Result<AuthUser>& got) { answer = got; });
    t.drain();
    ASSERT_TRUE(answer && answer->ok());
    EXPECT_EQ(answer->value->uid, "peer-1");
    EXPECT_TRUE(credentialsValidFor("a", "peer-1"));

    std::string tampered = *minted.value;
    // One bit of one character a third of the way in is flipped; the length stays the same, so
    // only a check of the contents can tell.
    tampered[tampered.size() / 3] ^= 1;
    // The last entry is a token the service did issue and still accepts as an identity token,
    // which must not pass for a custom one.
    const std::vector<std::string> refused = {"", "not-a-token", tampered, t.device("a").credentials().get().idToken};
    for (const auto& token : refused) {
        // Emptied before each try; otherwise the answer to the token before would stand in for one
        // that never came.
        answer.reset();
        client("b").signInWithCustomToken(token, [&](const Result<AuthUser>& got) { answer = got; });
        t.drain();
        ASSERT_TRUE(answer);
        ASSERT_FALSE(answer->ok()) << token;
        EXPECT_EQ(answer->error->code, code(AuthError::InvalidCustomToken)) << token;
    }
    // An hour, 3,600,000 ms: the same token that signed Device a in is now refused.
    t.advance(60 * 60 * 1000);
    answer.reset();
    client("b").signInWithCustomToken(*minted.value, [&](const Result<AuthUser>& got) { answer = got; });
    t.drain();
    EXPECT_EQ(answer->error->code, code(AuthError::InvalidCustomToken)) << "expired";

    // Uids the service will not mint for: an empty one, ones with a slash, a dot or brackets, and
    // one of 129 characters.
    for (const std::string& uid : std::vector<std::string>{"", "a/b", "a.b", "x[1]", std::string(129, 'u')}) {
        EXPECT_FALSE(server().mintCustomToken(uid).ok()) << uid;
    }
}

TEST(AuthServerRestart, TokensAndAccountsSurviveARestartOfTheWorldOnItsEmbeddedSecret) {
    tandivo::test::TempFolder folder;
    // The tests' Worlds draw their secrets from their seed: another World is one of another seed.
    const uint64_t seed = tandivo::test::TestWorld::seedFromEnvironment();
    // Leaves auth.tokenSecret unset, so these Worlds sign with the secret kept in their folder.
    // The seed is a parameter so that a restart can draw other random numbers than the first run
    // did.
    const auto makeWorld = [](const std::filesystem::path& data, uint64_t worldSeed) {
        platform::WorldOptions options = tandivo::test::TestWorld::seededOptions(data);
        options.seed = worldSeed;
        options.settings = {{"auth.pbkdf2Iterations", "2"}};
        return platform::World::create(options);
    };
    std::string idToken;
    std::string endedToken;  // issued before its account's password was reset
    {
        // Lives only inside this block, so the first World is gone before the next one opens the
        // same folder.
        auto world = makeWorld(folder.path(), seed);
        auto& auth = world->shared<AuthServer>();
        const auto session = auth.signUp("ada@example.com", "secret1");
        ASSERT_TRUE(session.ok());
        idToken = session.value->idToken;
        const auto squatted = auth.signUp("bea@example.com", "secret1");
        ASSERT_TRUE(squatted.ok());
        endedToken = squatted.value->idToken;
        ASSERT_FALSE(auth.sendPasswordReset("bea@example.com"));
        ASSERT_FALSE(auth.confirmPasswordReset(auth.passwordResetOutbox().back().code, "secret2"));
    }
    // Restarted, a World draws other random numbers: its tokens open on the secret kept in its folder, not
    // on one it would draw again.
    auto restarted = makeWorld(folder.path(), seed + 1);
    EXPECT_TRUE(restarted->shared<AuthServer>().verifyIdToken(idToken).ok());
    // The service has to remember the reset across the restart, since the token itself still
    // carries a signature made with the kept secret.
    EXPECT_EQ(restarted->shared<AuthServer>().verifyIdToken(endedToken).error->code, code(AuthError::InvalidUserToken))
        << "a reset before the restart still ends the tokens issued before it";
    const auto owner = restarted->shared<AuthServer>().signIn("bea@example.com", "secret2");
    ASSERT_TRUE(owner.ok());
    EXPECT_TRUE(restarted->shared<AuthServer>().verifyIdToken(owner.value->idToken).ok());
    EXPECT_TRUE(restarted->shared<AuthServer>().signIn("ada@example.com", "secret1").ok());

    tandivo::test::TempFolder other;
    // The same seed as the restarted World but another folder, so what sets the two apart is what
    // their folders hold.
    auto stranger = makeWorld(other.path(), seed + 1);
    EXPECT_EQ(stranger->shared<AuthServer>().verifyIdToken(idToken).error->code, code(AuthError::InvalidUserToken))
        << "another World's secret does not open it";
}

// A configured secret signs in place of the one the folder keeps: tokens signed under it open after a restart
// under it, and a secret configured anew ends them.
TEST(AuthServerRestart, AConfiguredSecretSignsInPlaceOfTheKeptOne) {
    tandivo::test::TempFolder folder;
    const uint64_t seed = tandivo::test::TestWorld::seedFromEnvironment();
    // All three Worlds share one folder, and so the account in it; the secret is the setting under
    // test.
    const auto makeWorld = [&](uint64_t worldSeed, const std::string& secret) {
        platform::WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
        options.seed = worldSeed;
        options.settings = {{"auth.pbkdf2Iterations", "2"}, {"auth.tokenSecret", secret}};
        return platform::World::create(options);
    };
    std::string idToken;
    {
        auto world = makeWorld(seed, "the secret configured first");
        const auto session = world->shared<AuthServer>().signUp("ada@example.com", "secret1");
        ASSERT_TRUE(session.ok());
        idToken = session.value->idToken;
    }
    // The World is a temporary that lasts to the end of this statement, so it has closed the
    // folder before the next one opens it.
    EXPECT_TRUE(makeWorld(seed + 1, "the secret configured first")->shared<AuthServer>().verifyIdToken(idToken).ok());
    // Folder and seed are those of the line above and only the secret differs. The result is held
    // by value, since its World is gone once the statement ends.
    const auto ended = makeWorld(seed + 1, "the secret configured next")->shared<AuthServer>().verifyIdToken(idToken);
    ASSERT_FALSE(ended.ok()) << "a secret configured anew ends the tokens signed under the one before";
    EXPECT_EQ(ended.error->code, code(AuthError::InvalidUserToken));
}

// A listener follows the session in the order it changed, whichever thread changed it. Each round the main
// queue adopts a sign-in while a queue off it signs out the moment it sees the member signed in; the listener
// hears the member, then nobody, and ends signed out as the client is. (The window in which the two
// deliveries could cross is short: the rounds repeat to meet it.)
TEST(AuthThreadedTest, AListenerEndsOnTheSessionASignOutFromAnotherThreadLeft) {
    constexpr int kRounds = 100;
    tandivo::test::TempFolder folder;
    // Before the World: its threads may still deliver while it goes.
    std::mutex mutex;
    std::vector<std::optional<std::string>> heard;  // guarded by mutex: the uid of each call, or nothing
    // Counts sign-outs over the whole test, so after round n, counted from 0, it must stand at n +
    // 1.
    std::atomic<int> roundsDone = 0;
    platform::WorldOptions options = TestWorld::seededOptions(folder.path());
    options.mode = platform::WorldOptions::Mode::Threaded;
    options.settings = {{"auth.pbkdf2Iterations", "2"}};
    auto world = platform::World::create(options);
    // Made at the service directly, so no Device is signed in by it and the listener's first call
    // tells of nobody.
    const auto account = world->shared<AuthServer>().signUp("ada@example.com", "secret1");
    ASSERT_TRUE(account.ok());
    const std::string uid = account.value->user.uid;
    auto phone = world->makeDevice("phone");
    AuthClient& client = phone->shared<AuthClient>();
    auto subscription = client.addStateListener([&](const std::optional<AuthUser>& user) {
        std::lock_guard lock(mutex);
        heard.push_back(user ? std::optional<std::string>(user->uid) : std::nullopt);
    });
    for (int round = 0; round < kRounds; ++round) {
        // New in each round and used by both closures through a reference, which is why the wait
        // below needs both to have finished before the round ends.
        std::atomic<bool> answered = false;
        {
            platform::DeviceScope scope(*phone);
            world->globalQueue().async([&] {
                // Spins without a pause to sign out as soon as the member appears, often before
                // the sign-in's completion has run. The second condition ends the loop if the
                // sign-in fails and no member ever comes.
                while (!client.currentUser() && !answered) {
                }
                EXPECT_FALSE(client.signOut());
                ++roundsDone;
            });
        }
        client.signIn("ada@example.com", "secret1", [&](const Result<AuthUser>& user) {
            EXPECT_TRUE(user.ok());
            answered = true;
        });
        ASSERT_TRUE(world->waitFor([&] { return roundsDone == round + 1 && answered; }, 20000)) << "round " << round;
    }
    // The rounds wait for the sign-outs, not for the listener; the drain lets the last calls
    // arrive before the list is compared.
    world->drain();
    EXPECT_EQ(client.currentUser(), std::nullopt);
    std::lock_guard lock(mutex);
    // Nobody at first, then the member and nobody for each round: 1 + 2 * 100 = 201 entries.
    // Comparing the whole list catches a call lost, doubled or out of order, where the last entry
    // alone would not.
    std::vector<std::optional<std::string>> expected{std::nullopt};
    for (int round = 0; round < kRounds; ++round) {
        expected.push_back(uid);
        expected.push_back(std::nullopt);
    }
    EXPECT_EQ(heard, expected);
}

}  // namespace
