/*
 * Checks the requests ChatService makes to archive or close conversations, the addresses it builds
 * and the errors it hands back. RecordingBackend answers with a chosen status and keeps what it
 * received, while the last fixture uses the chat backend service, whose work shows in the
 * database. The call helper runs a request on a device's main queue, drains the world and returns
 * what the completion got. The service address is set before the engine is configured, and a
 * sign-in is needed separately, because configuring a session user gives no token.
 */
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatService.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/foundation/log.h"
#include "platform/net/loopback_server.h"
#include "platform/net/net_errors.h"
#include "platform/runtime/service_names.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// A stand-in backend that records each call and answers the status set.
class RecordingBackend {
public:
    struct Call {
        std::string method, path, authorization, contentType;
        size_t bodySize = 0;
    };
    // Starts a loopback server and registers its address as the chat backend. The handler captures
    // this, so the object has to stay in place while the server runs.
    explicit RecordingBackend(platform::World& world) {
        const auto record = [this](const platform::net::LoopbackRequest& request) {
            // Guards both the list and the status, so the handler and the test may run on
            // different threads.
            std::lock_guard lock(mutex_);
            const auto header = [&](const char* name) {
                auto found = request.headers.find(name);
                // An absent header is recorded as an empty string, so the test fails on a
                // comparison and not inside the handler.
                return found == request.headers.end() ? std::string() : found->second;
            };
            calls_.push_back({request.method, request.path, header("authorization"), header("content-type"), request.body.size()});
            return platform::net::LoopbackResponse{.status = status_};
        };
        // Only DELETE and PUT reach the recorder; a request with another method would not appear
        // in calls().
        server_ = std::move(*platform::net::LoopbackServer::start(world, {{"DELETE", "/.*", record}, {"PUT", "/.*", record}}).value);
        world.setServiceAddress(platform::kChatBackendService, server_->url());
    }
    // Returns a copy made under the lock, so the caller can walk it while further requests come
    // in.
    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Holds for the requests that follow, until it is set again.
    void answer(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    int status_ = 200;
    // As the last member it is destroyed first, while the mutex, list and status used by its
    // handler still exist.
    std::unique_ptr<platform::net::LoopbackServer> server_;
};

class ChatServiceTest : public ChatFixture {
protected:
    static ChatConversation conversation(const std::string& id) {
        ChatConversation conversation;
        conversation.conversationId = id;
        return conversation;
    }
    // The identity token A's requests carry.
    std::string idTokenOfA() {
        // Needs A to be signed in beforehand, since the answer's value is read as present.
        std::string token;
        onMain([&] {
            a.shared<platform::cloud::AuthClient>().idToken(false, [&](const platform::Result<std::string>& answer) { token = *answer.value; });
        });
        world.drain();
        return token;
    }
    // Runs send (given the completion) on A's main queue and answers what the completion got.
    std::optional<platform::OptionalError> call(const std::function<void(ChatService::Completion)>& send) { return call(a, send); }
    // The outer optional tells whether the completion ran, the inner one whether it got an error.
    // An expected failure is therefore tested as answer && *answer, and a success as a set answer
    // whose content is empty.
    std::optional<platform::OptionalError> call(platform::Device& device, const std::function<void(ChatService::Completion)>& send) {
        // Shared with the completion, so one that arrives after this function has returned still
        // writes to live memory.
        auto answer = std::make_shared<std::optional<platform::OptionalError>>();
        onMain(device, [&] {
            send([answer, &device](const platform::OptionalError& error) {
                EXPECT_TRUE(device.isMainQueueCurrent());
                *answer = error;
            });
        });
        world.drain();
        return *answer;
    }
};

TEST_F(ChatServiceTest, ArchiveRequestsCarryTheMethodPathBearerTokenAndJsonTypeAndNoTokenReachesTheLog) {
    // Capturing starts before the sign-in, so the log checks at the end also cover fetching the
    // token.
    platform::LogCapture log;
    RecordingBackend backend(world.world());
    signIn(a, "A");
    configureSignedIn(a, "A");
    const std::string token = idTokenOfA();
    ASSERT_FALSE(token.empty());

    auto archived = call([](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
    auto closed = call([](auto done) { ChatService::archiveAndCloseSupportConversation(conversation("support-group-7"), done); });
    ASSERT_TRUE(archived && closed);
    EXPECT_FALSE(*archived);
    EXPECT_FALSE(*closed);

    const auto calls = backend.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "DELETE");
    EXPECT_EQ(calls[0].path, "/api/chat/conversations/u2");
    EXPECT_EQ(calls[1].method, "PUT");
    EXPECT_EQ(calls[1].path, "/supportapi/chat/groups/support-group-7");
    for (const auto& sent : calls) {
        EXPECT_EQ(sent.authorization, "Bearer " + token);
        EXPECT_EQ(sent.contentType, "application/json");
        EXPECT_EQ(sent.bodySize, 0u);
    }
    EXPECT_FALSE(log.contains(token));
    // Catches a token logged in shortened form, which the search for the whole token would miss.
    EXPECT_FALSE(log.contains(token.substr(0, 16)));
}

TEST_F(ChatServiceTest, AnAnswerOutside2xxReachesTheCompletionAsAnErrorWithItsStatus) {
    RecordingBackend backend(world.world());
    signIn(a, "A");
    configureSignedIn(a, "A");
    for (const int status : {500, 401, 404}) {
        backend.answer(status);
        auto answer = call([](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
        ASSERT_TRUE(answer && *answer) << status;
        EXPECT_EQ((*answer)->domain, platform::net::kNetErrorDomain);
        // The default 0 makes a missing status fail the comparison instead of throwing.
        EXPECT_EQ((*answer)->userInfo->value("status", 0), status);
    }
}

TEST_F(ChatServiceTest, RequestsThatMayNotCarryTheTokenAreRefusedWithNothingSent) {
    RecordingBackend backend(world.world());
    struct Case {
        const char* name;
        std::function<void()> configure;
    };
    const std::vector<Case> cases = {
        // configureWithAppId leaves the backend address empty.
        {"no base address", [] { ChatManager::configureWithAppId("chat"); }},
        {"plain http elsewhere", [] {
             ChatManager::configure();
             // Replaced after configure(), so the refusal depends on the address in force when the
             // request is made.
             ChatManager::getInstance()->baseURL = "http://backend.example";
         }},
        {"not configured", [] {}},
    };
    int devices = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each row gets a device of its own, phone0 to phone2; on a shared one the last row would
        // find the engine already configured.
        platform::Device& phone = world.device("phone" + std::to_string(devices++));
        // Signed in, so that a refusal cannot be put down to a missing token.
        signIn(phone, "A");
        onMain(phone, item.configure);
        auto answer = call(phone, [](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
        ASSERT_TRUE(answer && *answer);
        EXPECT_EQ((*answer)->domain, kChatErrorDomain);
        EXPECT_EQ((*answer)->code, static_cast<int>(ChatErrorCode::NotConfigured));
    }
    // The error alone would not prove that nothing left the device; the empty record does.
    EXPECT_TRUE(backend.calls().empty());
}

TEST_F(ChatServiceTest, TenantAndIdsEnterTheAddressAsEscapedPathSegments) {
    world.world().setServiceAddress(platform::kChatBackendService, "http://127.0.0.1:40123");
    configureSignedIn(a, "A");
    onMain([] {
        ChatManager::getInstance()->tenant = "t/1";
        // The slashes become %2F and the space %20, so the id stays one segment and its ".."
        // cannot climb to another path.
        EXPECT_EQ(ChatService::archiveConversationService("a/../b c"),
                  "http://127.0.0.1:40123/api/t%2F1/conversations/a%2F..%2Fb%20c");
        EXPECT_EQ(ChatService::archiveAndCloseSupportConversationService("support-group-1"),
                  "http://127.0.0.1:40123/supportapi/t%2F1/groups/support-group-1");
        // The photo's address names the tenant only: the backend deletes the caller's own photo.
        EXPECT_EQ(ChatService::deleteProfilePhotoService("someone"), "http://127.0.0.1:40123/api/t%2F1/photo");
        // With this setting empty, the result is the bare base address, without a trailing slash.
        ChatManager::getInstance()->deleteProfilePhotoURI = "";
        EXPECT_EQ(ChatService::deleteProfilePhotoService("someone"), "http://127.0.0.1:40123");
    });
}

class ChatServiceOnTheBackendTest : public ChatServiceTest {
protected:
    void SetUp() override {
        loadChatRules();
        // No recording server is registered here, so requests go to the service itself. If it has
        // no address, the fatal assertion keeps the test body from running.
        ASSERT_TRUE(world.world().shared<platform::chat_backend::ChatBackendService>().address().ok());
    }
};

TEST_F(ChatServiceOnTheBackendTest, TheBackendArchivesTheCallersConversationAndRefusalsComeBackAsErrors) {
    place("apps/chat/users/A/conversations/u2", {{"text", "hi"}, {"timestamp", 1}});
    configureSignedIn(a, "A");

    // Nobody signed in to the authentication service: no token, nothing sent.
    auto unsigned_ = call([](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
    ASSERT_TRUE(unsigned_ && *unsigned_);
    // The error does not come from the network layer, which fits a request stopped before sending.
    EXPECT_NE((*unsigned_)->domain, platform::net::kNetErrorDomain);

    signIn(a, "A");
    auto archived = call([](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
    ASSERT_TRUE(archived);
    EXPECT_FALSE(*archived);
    EXPECT_EQ(world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/A/archived_conversations/u2/text"), "hi");
    // Checked along with the archived copy, because a copy that left the original behind would
    // pass the line above.
    EXPECT_TRUE(world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/A/conversations/u2").is_null());

    // A second time the conversation is gone: the backend's 404 is an error, not "done".
    auto again = call([](auto done) { ChatService::archiveConversation(conversation("u2"), done); });
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->userInfo->value("status", 0), 404);

    // The same move is expected from the support route, which is called with PUT instead of
    // DELETE.
    place("apps/chat/users/A/conversations/support-group-9", {{"text", "help"}});
    auto closed = call([](auto done) { ChatService::archiveAndCloseSupportConversation(conversation("support-group-9"), done); });
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
    EXPECT_EQ(world.world().shared<platform::cloud::DatabaseServer>().value("apps/chat/users/A/archived_conversations/support-group-9/text"),
              "help");
}

}  // namespace
}  // namespace tandivo::chat::test
