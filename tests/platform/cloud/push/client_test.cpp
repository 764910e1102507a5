#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/file_mode.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

using platform::Device;
using platform::OptionalError;
using platform::Result;
using platform::cloud::PushClient;
using platform::cloud::PushError;
using platform::cloud::PushMessage;
using platform::cloud::PushServer;
using tandivo::test::TestWorld;

namespace {

class PushClientTest : public ::testing::Test {
protected:
    TestWorld t;

    PushClient& client(const std::string& device) { return t.device(device).shared<PushClient>(); }
    PushServer& server() { return t.world().shared<PushServer>(); }

    // Signs the Device in as uid (its account made on first use).
    void signIn(const std::string& device, const std::string& uid) {
        auto& auth = t.world().shared<platform::cloud::AuthServer>();
        const auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
        ASSERT_TRUE(session.ok());
        t.device(device).credentials().set({uid, session.value->idToken});
    }
    std::optional<std::string> registrationToken(const std::string& device) {
        std::optional<std::string> token;
        client(device).registrationToken([&](const Result<std::string>& answer) { token = answer.value; });
        t.drain();
        return token;
    }

    // The completion's answer; "no answer" fails the expectation that compares it.
    OptionalError subscribe(const std::string& device, const std::string& topic, bool subscribing = true) {
        std::optional<OptionalError> answer;
        auto keep = [&](const OptionalError& error) { answer = error; };
        if (subscribing) client(device).subscribe(topic, keep);
        else client(device).unsubscribe(topic, keep);
        t.drain();
        return answer.value_or(platform::Error{"test", -1, "no answer"});
    }
    int send(const std::string& topic, const std::string& body) {
        PushMessage message;
        message.title = "Tandivo";
        message.body = body;
        const auto sent = server().sendToTopic(topic, message);
        t.drain();
        return sent.ok() ? *sent.value : -1;
    }
    // Records the messages a Device's application receives, checking they arrive on its main queue.
    struct Inbox {
        std::vector<PushMessage> messages;
        bool offMain = false;
        platform::Subscription subscription;
    };
    void listen(const std::string& device, Inbox& inbox) {
        Device& d = t.device(device);
        inbox.subscription = client(device).observeMessages([&inbox, &d](const PushMessage& message) {
            inbox.offMain |= !d.isMainQueueCurrent();
            inbox.messages.push_back(message);
        });
    }
};

TEST_F(PushClientTest, OnlyTheSubscribedDeviceReceivesATopicMessageUntilItUnsubscribes) {
    Inbox a, b;
    listen("a", a);
    listen("b", b);
    EXPECT_EQ(subscribe("a", "conversation-42"), std::nullopt);
    EXPECT_EQ(subscribe("b", "invitations_u2"), std::nullopt);

    EXPECT_EQ(send("conversation-42", "hello"), 1);
    ASSERT_EQ(a.messages.size(), 1u);
    EXPECT_EQ(a.messages[0].topic, "conversation-42");
    EXPECT_EQ(a.messages[0].body, "hello");
    EXPECT_EQ(a.messages[0].sentAtMs, t.world().nowMs());
    EXPECT_TRUE(b.messages.empty());

    EXPECT_EQ(subscribe("a", "conversation-42", false), std::nullopt);
    EXPECT_EQ(send("conversation-42", "again"), 0);
    EXPECT_EQ(a.messages.size(), 1u) << "unsubscribe stops delivery";
    EXPECT_EQ(subscribe("a", "never-subscribed", false), std::nullopt) << "unsubscribing an unknown topic is no error";
    EXPECT_FALSE(a.offMain);
}

TEST_F(PushClientTest, TopicNamesAreCheckedBeforeAnythingIsAsked) {
    struct Case {
        std::string topic;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"news_ALL", true},         {"a-Z_0.9~%", true},     {std::string(900, 't'), true}, {"", false},
        {std::string(901, 't'), false}, {"with space", false}, {"a/b", false},               {"caf\xC3\xA9", false},
        {"line\nbreak", false},
    };
    for (const auto& c : cases) {
        const auto error = subscribe("a", c.topic);
        if (c.valid) {
            EXPECT_EQ(error, std::nullopt) << c.topic;
            continue;
        }
        ASSERT_TRUE(error) << c.topic;
        EXPECT_EQ(error->domain, platform::cloud::kPushErrorDomain);
        EXPECT_EQ(error->code, static_cast<int>(PushError::InvalidTopic)) << c.topic;
        EXPECT_FALSE(server().sendToTopic(c.topic, PushMessage{}).ok()) << c.topic;
    }
    EXPECT_EQ(server().topicsOf("a").size(), 3u);
}

// A registration token is its Device's address, for the member signed in there when it asked for it.
TEST_F(PushClientTest, ASendToARegistrationTokenReachesThatDeviceAloneForTheMemberHoldingIt) {
    Inbox a, b;
    listen("a", a);
    listen("b", b);
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    ASSERT_EQ(subscribe("b", "news_ALL"), std::nullopt);
    signIn("b", "bea");
    const auto token = registrationToken("b");
    ASSERT_TRUE(token);

    PushMessage message;
    message.body = "for b only";
    message.data = {{"conversationId", "c1"}};
    const auto sent = server().sendToToken(*token, "bea", message);
    t.drain();
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(*sent.value, 1);
    EXPECT_TRUE(a.messages.empty());
    ASSERT_EQ(b.messages.size(), 1u);
    EXPECT_FALSE(b.offMain);
    EXPECT_EQ(b.messages[0].body, "for b only");
    EXPECT_EQ(b.messages[0].data, message.data);
    EXPECT_EQ(b.messages[0].topic, "");
    EXPECT_FALSE(b.messages[0].messageId.empty());

    t.world().setReachable(t.device("b"), false);
    EXPECT_EQ(*server().sendToToken(*token, "bea", message).value, 0) << "an unreachable Device misses it";
    t.world().setReachable(t.device("b"), true);
    struct Refused {
        const char* what;
        std::string token;
        std::string uid;
    };
    const std::vector<Refused> refusals = {
        {"no token", "", "bea"},
        {"a token nobody was given", "not-a-token", "bea"},
        {"the token made longer", *token + "0", "bea"},
        {"another member", *token, "ada"},
        {"nobody", *token, ""},
    };
    for (const auto& c : refusals) {
        const auto refused = server().sendToToken(c.token, c.uid, message);
        ASSERT_FALSE(refused.ok()) << c.what;
        EXPECT_EQ(refused.error->code, static_cast<int>(PushError::UnknownToken)) << c.what;
    }
    t.drain();
    EXPECT_EQ(b.messages.size(), 1u);

    // Signed in as another member on the same Device, asking for the token hands it over; signed out, to
    // nobody.
    signIn("b", "ada");
    ASSERT_EQ(registrationToken("b"), token);
    EXPECT_FALSE(server().sendToToken(*token, "bea", message).ok()) << "bea's no longer";
    EXPECT_EQ(server().sendToToken(*token, "ada", message).value, 1);
    t.device("b").credentials().set({});
    ASSERT_EQ(registrationToken("b"), token);
    EXPECT_FALSE(server().sendToToken(*token, "ada", message).ok()) << "signed out";
    t.drain();
    EXPECT_EQ(b.messages.size(), 2u);
}

TEST_F(PushClientTest, AnInjectedFailureRefusesTheNextSubscribeOnly) {
    server().failNextSubscribe("news_ALL");
    const auto failed = subscribe("a", "news_ALL");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, static_cast<int>(PushError::SubscriptionFailed));
    EXPECT_TRUE(server().topicsOf("a").empty());
    EXPECT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    EXPECT_EQ(server().topicsOf("a"), std::vector<std::string>{"news_ALL"});
}

TEST_F(PushClientTest, AnUnreachableDeviceCannotSubscribeNorReceive) {
    Inbox a;
    listen("a", a);
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    t.world().setReachable(t.device("a"), false);
    const auto error = subscribe("a", "other");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, static_cast<int>(PushError::Unavailable));
    EXPECT_EQ(send("news_ALL", "missed"), 0);
    EXPECT_TRUE(a.messages.empty());
}

TEST_F(PushClientTest, PermissionIsTheWorldsAnswerAskedOnceAndKept) {
    server().setPermissionAnswer("b", false);
    std::map<std::string, bool> answers;  // two Devices' main queues: no order between them
    for (const char* device : {"a", "b"}) {
        EXPECT_EQ(client(device).permission(), std::nullopt);
        client(device).requestPermission([&answers, device](bool granted) { answers.emplace(device, granted); });
    }
    EXPECT_TRUE(answers.empty()) << "answered later, on the main queue";
    t.drain();
    EXPECT_EQ(answers, (std::map<std::string, bool>{{"a", true}, {"b", false}}));

    server().setPermissionAnswer("b", true);
    t.dropDevice("b");
    EXPECT_EQ(client("b").permission(), false) << "the prompt is not shown again after a restart";
}

TEST_F(PushClientTest, TokensAndSubscriptionsSurviveARestartOfTheDevice) {
    std::optional<Result<std::string>> registration, device;
    client("a").registrationToken([&](const Result<std::string>& got) { registration = got; });
    client("a").registerForRemoteNotifications([&](const Result<std::string>& got) { device = got; });
    t.drain();
    ASSERT_TRUE(registration && registration->ok());
    ASSERT_TRUE(device && device->ok());
    EXPECT_EQ(device->value->size(), 64u);
    EXPECT_NE(*registration->value, *device->value);
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    // The registration token is kept as the saved session is: in the Library, readable by its owner alone.
    EXPECT_EQ(tandivo::test::modeOf(t.device("a").libraryFolder() / "push_state.json"), 0600u);

    t.dropDevice("a");
    EXPECT_EQ(client("a").deviceToken(), *device->value);
    std::optional<Result<std::string>> again;
    client("a").registrationToken([&](const Result<std::string>& got) { again = got; });
    t.drain();
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(*again->value, *registration->value);

    Inbox a;
    listen("a", a);
    EXPECT_EQ(send("news_ALL", "after restart"), 1);
    EXPECT_EQ(a.messages.size(), 1u);
}

TEST_F(PushClientTest, ARemovedMessageListenerHearsNothing) {
    Inbox a;
    listen("a", a);
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    PushMessage message;
    message.body = "queued before removal";
    ASSERT_TRUE(server().sendToTopic("news_ALL", message).ok());
    a.subscription.reset();
    t.drain();
    EXPECT_TRUE(a.messages.empty());
}

// The service lost its registrations (its damaged file set aside): the kept token is checked at the next call
// that reaches it and replaced, and the application hears of the new token; cut off, the kept one stands.
TEST_F(PushClientTest, AKeptTokenTheServiceNoLongerKnowsIsReplacedAtTheNextCallThatReachesIt) {
    std::optional<Result<std::string>> first;
    client("a").registrationToken([&](const Result<std::string>& got) { first = got; });
    t.drain();
    ASSERT_TRUE(first && first->ok());
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    std::ofstream(t.folder() / "push" / "registrations.json", std::ios::trunc) << "{\"torn";
    t.restart();

    std::vector<std::string> heard;
    const auto heardSubscription = client("a").observeTokenRefresh([&](const std::string& token) { heard.push_back(token); });
    // Cut off: the kept token, unchecked, and nothing registered.
    t.world().setReachable(t.device("a"), false);
    std::optional<Result<std::string>> offline;
    client("a").registrationToken([&](const Result<std::string>& got) { offline = got; });
    t.drain();
    ASSERT_TRUE(offline && offline->ok());
    EXPECT_EQ(*offline->value, *first->value);
    EXPECT_TRUE(heard.empty());

    // Back online, a subscribe is the call that reaches the service: it registers first, then subscribes.
    t.world().setReachable(t.device("a"), true);
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0], *first->value);
    EXPECT_TRUE(server().knowsToken(heard[0]));
    EXPECT_FALSE(server().knowsToken(*first->value));
    std::optional<Result<std::string>> online;
    client("a").registrationToken([&](const Result<std::string>& got) { online = got; });
    t.drain();
    ASSERT_TRUE(online && online->ok());
    EXPECT_EQ(*online->value, heard[0]) << "kept, now known";
    EXPECT_EQ(heard.size(), 1u);

    Inbox a;
    listen("a", a);
    EXPECT_EQ(send("news_ALL", "after the loss"), 1);
    EXPECT_EQ(a.messages.size(), 1u);
}

// The Device's own state file is damaged: the token it held is lost, the service still holds that
// registration with its topics, and the registration that replaces it is heard as a refresh (the earlier
// token ends with its subscriptions).
TEST_F(PushClientTest, ATokenLostWithADamagedStateFileIsReplacedAndHeardAsARefresh) {
    ASSERT_EQ(subscribe("a", "news_ALL"), std::nullopt);
    t.dropDevice("a");
    std::ofstream(t.device("a").libraryFolder() / "push_state.json", std::ios::trunc) << "{\"permission\": tr";
    std::vector<std::string> heard;
    const auto heardSubscription = client("a").observeTokenRefresh([&](const std::string& token) { heard.push_back(token); });
    std::optional<Result<std::string>> token;
    client("a").registrationToken([&](const Result<std::string>& got) { token = got; });
    t.drain();
    ASSERT_TRUE(token && token->ok());
    EXPECT_EQ(heard, std::vector<std::string>{*token->value});
    EXPECT_TRUE(server().topicsOf("a").empty()) << "the topics went with the lost token";
}

// The registrations file held to 4,096 bytes by the World's setting, Devices of names of one length
// registering one after another (a registration's record some 170 bytes: 23 fit, a 24th would take the file
// to some 4,170, and there is nothing ended to leave out): each is answered a token while its registration
// fits, and the first that cannot be kept is refused to the Device's caller, its subscribe with it, and again
// at its next try (a token answered then would be unknown after the next start), as is a holder the file
// cannot take. The next start knows every token answered before.
TEST(PushClientAtTheBound, ARegistrationThatCannotBeKeptIsRefusedToTheDevicesCaller) {
    TestWorld t({{"push.maxFileBytes", "4096"}});
    const auto name = [](int n) { return std::string("phone-") + (n < 10 ? "0" : "") + std::to_string(n); };
    const auto askToken = [&](const std::string& device) {
        std::optional<Result<std::string>> answer;
        t.device(device).shared<PushClient>().registrationToken([&](const Result<std::string>& got) { answer = got; });
        t.drain();
        return answer.value_or(Result<std::string>::failure(platform::Error{"test", -1, "no answer"}));
    };
    std::vector<std::string> answered;
    std::optional<Result<std::string>> refused;
    for (int n = 1; n <= 40 && !refused; ++n) {
        auto answer = askToken(name(n));
        if (answer.ok()) answered.push_back(*answer.value);
        else refused = answer;
    }
    ASSERT_TRUE(refused) << "every registration answered a token, " << answered.size() << " of them";
    EXPECT_EQ(refused->error->code, int(PushError::Unavailable)) << refused->error->description;
    EXPECT_NE(refused->error->description.find("past the 4096 its next start reads"), std::string::npos)
        << refused->error->description;
    ASSERT_EQ(answered.size(), 23u) << "the registrations below the bound are answered as ever";
    const std::string refusedDevice = name(24);

    std::optional<OptionalError> subscribed;
    t.device(refusedDevice).shared<PushClient>().subscribe("news_ALL", [&](const OptionalError& error) { subscribed = error; });
    t.drain();
    ASSERT_TRUE(subscribed);
    ASSERT_TRUE(subscribed->has_value());
    EXPECT_EQ((*subscribed)->code, int(PushError::Unavailable));
    EXPECT_TRUE(t.world().shared<PushServer>().topicsOf(refusedDevice).empty());
    EXPECT_FALSE(askToken(refusedDevice).ok()) << "nothing kept of the refused one, asked again";

    // The first phone signed in as a member of a name of 128 letters, which takes the file past the bound even
    // written anew (23 registrations are some 3,975 bytes so, and would be some 4,100): its registration
    // cannot be held by that member, which is refused too rather than answered as held.
    const std::string uid(128, 'm');
    auto& auth = t.world().shared<platform::cloud::AuthServer>();
    const auto session = auth.signInWithCustomToken(*auth.mintCustomToken(uid).value);
    ASSERT_TRUE(session.ok());
    t.device(name(1)).credentials().set({uid, session.value->idToken});
    const auto held = askToken(name(1));
    ASSERT_FALSE(held.ok()) << "answered as held by the new member, whom the next start does not know";
    EXPECT_EQ(held.error->code, int(PushError::Unavailable)) << held.error->description;

    t.restart();
    auto& push = t.world().shared<PushServer>();
    for (const std::string& token : answered) EXPECT_TRUE(push.knowsToken(token)) << token;
    EXPECT_EQ(askToken(name(2)).value, answered[1]) << "a kept token answered as it was";
    EXPECT_FALSE(askToken(refusedDevice).ok());
}

// A damaged registrations file is kept aside once, and the fresh one keeps what follows across restarts.
TEST(PushServerRestart, ADamagedRegistrationsFileIsMovedAsideOnceAndAFreshOneStarted) {
    tandivo::test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "push" / "registrations.json";
    ASSERT_FALSE(platform::ensureFolder(file.parent_path()));
    std::ofstream(file) << "{\"token\": {\"device\": ";
    const auto startWorld = [&] {
        return platform::World::create(tandivo::test::TestWorld::seededOptions(folder.path()));
    };
    platform::LogCapture log;
    {
        auto world = startWorld();
        EXPECT_TRUE(world->shared<PushServer>().topicsOf("phone").empty());
        const auto kept = platform::readFile(folder.path() / "push" / "registrations.json.damaged-1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(platform::textOf(*kept), "{\"token\": {\"device\": ") << "the damaged file as it was";
        const auto fresh = platform::readFile(file);
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(platform::textOf(*fresh).ends_with("\"records\":[\n]}\n")) << "a list holding no registration";
        EXPECT_TRUE(log.contains("moved it aside as registrations.json.damaged-1 and started a fresh one"));
        auto& server = world->shared<PushServer>();
        ASSERT_EQ(server.subscribe(server.registerDevice("phone").value.value(), "news_ALL"), std::nullopt);
    }
    log.clear();
    auto world = startWorld();
    EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), std::vector<std::string>{"news_ALL"});
    EXPECT_FALSE(log.contains("damaged")) << "reported once, not on every start";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "push" / "registrations.json.damaged-2"));
}

// A file of one line, the whole document as an older version wrote it, holding a registration of another shape:
// moved aside as it was, and nothing of it kept (the first change would otherwise write over it unseen).
TEST(PushServerRestart, AnOlderFormOfAnotherShapeIsMovedAsideAsItWas) {
    for (const std::string damaged : {R"({"token-1": {"device": 7, "topics": ["news_ALL"]}})",
                                      R"({"token-1": {"topics": ["news_ALL"]}})",
                                      R"({"token-1": {"device": "phone", "topics": [7]}})",
                                      R"({"token-1": {"device": "phone", "topics": {"news_ALL": {"uid": 7}}}})",
                                      R"({"token-1": {"device": "phone", "holder": {"email": "a@b.it"}, "topics": []}})"}) {
        SCOPED_TRACE(damaged);
        tandivo::test::TempFolder folder;
        const std::filesystem::path file = folder.path() / "push" / "registrations.json";
        ASSERT_FALSE(platform::ensureFolder(file.parent_path()));
        std::ofstream(file) << damaged;
        platform::LogCapture log;
        auto world = platform::World::create(tandivo::test::TestWorld::seededOptions(folder.path()));
        EXPECT_TRUE(world->shared<PushServer>().topicsOf("phone").empty());
        const auto kept = platform::readFile(folder.path() / "push" / "registrations.json.damaged-1");
        ASSERT_TRUE(kept);
        EXPECT_EQ(platform::textOf(*kept), damaged);
        EXPECT_TRUE(log.contains("moved it aside as registrations.json.damaged-1 and started a fresh one"));
    }
}

// Registrations kept before subscriptions named their member (topics as a plain list) still read: the phone
// keeps its topics, and the file is not set aside as damage.
TEST(PushServerRestart, RegistrationsOfTheOlderFormKeepTheirTopics) {
    tandivo::test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "push" / "registrations.json";
    ASSERT_FALSE(platform::ensureFolder(file.parent_path()));
    std::ofstream(file) << R"({"token-1": {"device": "phone", "topics": ["news_ALL", "chat_7"]}})";
    auto world = platform::World::create(tandivo::test::TestWorld::seededOptions(folder.path()));
    EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), (std::vector<std::string>{"chat_7", "news_ALL"}));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "push" / "registrations.json.damaged-1"));
}

}  // namespace
