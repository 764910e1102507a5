// Sign-in by e-mail and password or custom token, answered as the engine's user record.
#include <optional>
#include <string>

#include "chat_engine/ChatAuth.h"
#include "platform/cloud/errors.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::cloud::AuthError;

class ChatAuthTest : public ChatFixture {
protected:
    // called separates a completion that never ran from one that ran with nothing to report: in
    // both cases user and error are empty, so the tests look at it before they judge a refusal.
    struct Answer {
        bool called = false;
        std::optional<ChatUser> user;
        platform::OptionalError error;
    };

    // The completion keeps a reference to the local answer, so the world has to be drained before
    // the return; a completion run later would write into a dead stack object.
    template <class Call>
    Answer signInWith(Call call) {
        Answer answer;
        onMain(a, [&] {
            call([&answer](const std::optional<ChatUser>& user, const platform::OptionalError& error) {
                answer = {true, user, error};
            });
        });
        world.drain();
        return answer;
    }

    // Registers the account on the server side, past the device, always with the password secret1,
    // which the sign-ins below repeat.
    std::string uidOf(const std::string& email) {
        return world.world().shared<platform::cloud::AuthServer>().signUp(email, "secret1").value->user.uid;
    }
};

TEST_F(ChatAuthTest, PasswordSignInAnswersIdAndEmail) {
    const std::string uid = uidOf("ann@example.com");
    const auto answer = signInWith([](ChatAuth::Completion done) { ChatAuth::authWithEmail("ann@example.com", "secret1", done); });
    ASSERT_TRUE(answer.called);
    EXPECT_FALSE(answer.error);
    ASSERT_TRUE(answer.user);
    EXPECT_EQ(answer.user->userId, uid);
    EXPECT_EQ(answer.user->email, "ann@example.com");
    // A correct answer does not prove that the session changed, so the device's own client must
    // name the same user.
    EXPECT_EQ(a.shared<platform::cloud::AuthClient>().currentUser()->uid, uid);
}

TEST_F(ChatAuthTest, CustomTokenSignInAnswersIdWithoutEmail) {
    const std::string token = *world.world().shared<platform::cloud::AuthServer>().mintCustomToken("member-7").value;
    const auto answer = signInWith([&](ChatAuth::Completion done) { ChatAuth::authWithCustomToken(token, done); });
    ASSERT_TRUE(answer.user);
    EXPECT_FALSE(answer.error);
    EXPECT_EQ(answer.user->userId, "member-7");
    EXPECT_EQ(answer.user->email, std::nullopt);
}

TEST_F(ChatAuthTest, RefusalsAnswerTheErrorAndNoUser) {
    // Only ann is registered: bob's address is therefore unknown, and Secret1 differs from ann's
    // password in one capital letter.
    uidOf("ann@example.com");
    const struct {
        const char* name;
        std::function<void(ChatAuth::Completion)> call;
        AuthError expected;
    } cases[] = {
        {"wrong password", [](auto done) { ChatAuth::authWithEmail("ann@example.com", "Secret1", done); }, AuthError::WrongPassword},
        {"unknown account", [](auto done) { ChatAuth::authWithEmail("bob@example.com", "secret1", done); }, AuthError::UserNotFound},
        {"forged token", [](auto done) { ChatAuth::authWithCustomToken("not-a-token", done); }, AuthError::InvalidCustomToken},
    };
    // The cases share one world, so currentUser is checked after each; a session left behind is
    // reported under the case that caused it.
    for (const auto& c : cases) {
        const auto answer = signInWith(c.call);
        ASSERT_TRUE(answer.called) << c.name;
        EXPECT_FALSE(answer.user) << c.name;
        ASSERT_TRUE(answer.error) << c.name;
        EXPECT_EQ(answer.error->code, static_cast<int>(c.expected)) << c.name;
        EXPECT_EQ(a.shared<platform::cloud::AuthClient>().currentUser(), std::nullopt) << c.name;
    }
}

}  // namespace
}  // namespace tandivo::chat::test
