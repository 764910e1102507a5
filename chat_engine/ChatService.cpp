/*
 * Builds the backend's request addresses from the configured path formats and sends the requests.
 * Each public call fills a Call with method, address and log texts and hands it to send, which
 * checks the destination, then gets the identity token, then makes the request; the first step to
 * fail ends the chain with its error. The address helpers and the check read the shared
 * ChatManager at the time of the call, so its configuration must be in place before.
 */
#include "chat_engine/ChatService.h"

#include <optional>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/net/percent_escape.h"
#include "platform/net/service_loader.h"
#include "platform/net/url_address.h"
#include "platform/runtime/device.h"
#include "platform/runtime/service_names.h"
#include "platform/runtime/world.h"

namespace tandivo::chat {
namespace {

// The backend answers no body; whatever comes is only counted in the log.
constexpr int64_t kMaxAnswerBytes = 64 * 1024;

std::shared_ptr<ChatManager> manager() { return ChatManager::getInstance(); }

// base + the path format filled with the tenant (and the id), each as one escaped path segment.
std::string address(std::string ChatManager::*pathFormat, const std::optional<std::string>& id) {
    // With no manager the empty address goes on to checkDestination, which answers NotConfigured
    // before trying to parse it.
    auto instance = manager();
    if (!instance) return "";
    // The tenant fills the first placeholder and the id, if given, the second. Escaping keeps a
    // slash inside an id from starting a new segment: "a/b" goes in as "a%2Fb".
    std::vector<platform::FormatArg> args{platform::percentEscape(instance->tenant)};
    if (id) args.emplace_back(platform::percentEscape(*id));
    return instance->baseURL + platform::format((*instance).*pathFormat, args);
}

// The identity token goes over https, or to the World's own backend on this machine; nowhere else.
platform::OptionalError checkDestination(const std::string& url) {
    auto instance = manager();
    // Tested before parsing, so that a missing base is reported as missing configuration and not
    // as a malformed address.
    if (!instance || instance->baseURL.empty()) {
        return chatError("No chat backend address is configured: nothing was sent", ChatErrorCode::NotConfigured);
    }
    const auto target = platform::net::UrlAddress::parse(url);
    if (!target) return chatError("Not an address: \"" + url + "\"", ChatErrorCode::NotConfigured);
    // https passes for whichever host is configured; the host is compared only for other schemes.
    if (target->scheme == "https") return std::nullopt;
    const auto local = platform::net::UrlAddress::parse(
        platform::Device::current().world().serviceAddress(platform::kChatBackendService));
    // Scheme, host and port must all agree; the path takes no part. If the local service is http
    // on localhost port 8080, a target on that port passes whatever its path, and one on port 9090
    // is refused. If the local address does not parse, nothing but https passes.
    if (local && local->scheme == target->scheme && local->host == target->host && local->port == target->port) {
        return std::nullopt;
    }
    return chatError("The identity token is sent only over https or to the local backend, not to " + target->scheme +
                         "://" + target->host,
                     ChatErrorCode::NotConfigured);
}

}  // namespace

// One backend request and its log texts.
struct ChatService::Call {
    std::string method;
    std::string url;
    // Each of the four texts from here on holds one placeholder that send fills: the token error,
    // the address, the request error and the size of the answer. A body of 12 bytes is logged as
    // "token response: 12 bytes".
    std::string tokenError;  // "...: %@"
    std::string urlLine;     // "...: %@"
    std::string failed;      // "...: %@"
    std::string answered;    // "...: %@"
};

std::string ChatService::archiveConversationService(const std::string& conversationId) {
    auto url = address(&ChatManager::archiveConversationURI, conversationId);
    chatTrace(platform::format("archiveConversationService URL: %@", {url}));
    return url;
}

std::string ChatService::archiveAndCloseSupportConversationService(const std::string& conversationId) {
    auto url = address(&ChatManager::archiveAndCloseSupportConversationURI, conversationId);
    chatTrace(platform::format("archiveAndCloseSupportConversationService URL: %@", {url}));
    return url;
}

std::string ChatService::deleteProfilePhotoService(const std::string&) {
    auto url = address(&ChatManager::deleteProfilePhotoURI, std::nullopt);
    chatTrace(platform::format("deleteProfilePhotoService URL: %@", {url}));
    return url;
}

void ChatService::archiveConversation(const ChatConversation& conversation, Completion completion) {
    send({"DELETE", archiveConversationService(conversation.conversationId.value_or("")),
          "Error while getting current identity token: %@", "URL: %@", "backend request ERROR: %@", "token response: %@"},
         std::move(completion));
}

void ChatService::archiveAndCloseSupportConversation(const ChatConversation& conversation, Completion completion) {
    send({"PUT", archiveAndCloseSupportConversationService(conversation.conversationId.value_or("")),
          "Error while getting current identity token: %@", "URL: %@", "backend request ERROR: %@", "token response: %@"},
         std::move(completion));
}

void ChatService::deleteProfilePhoto(const std::string& profileId, Completion completion) {
    send({"DELETE", deleteProfilePhotoService(profileId), "(DELETE PROFILE) Error while getting current identity token: %@",
          "DELETE PROFILE: URL: %@", "DELETE PROFILE: backend request ERROR: %@", "DELETE PROFILE OK: token response: %@"},
         std::move(completion));
}

// The public methods pass a temporary Call that is gone once they return, so the callbacks below
// capture it by copy, not by reference.
void ChatService::send(const Call& call, Completion completion) {
    platform::Device& device = platform::Device::current();
    // Lets callers pass an empty completion. The wrapper is copied into each later callback and so
    // outlives this function.
    auto finish = [completion = std::move(completion)](const platform::OptionalError& error) {
        if (completion) completion(error);
    };
    // Comes before the token is requested, so a refused address costs no token and no request.
    if (auto refused = checkDestination(call.url)) {
        platform::systemLog(refused->description);
        // Queued instead of called directly, so the completion does not run inside the caller's
        // own call, where the caller may not have finished its work yet.
        device.mainQueue().async([finish, refused] { finish(refused); });
        return;
    }
    device.shared<platform::cloud::AuthClient>().idToken(false, [call, finish](const platform::Result<std::string>& token) {
        if (!token.ok()) {
            platform::systemLog(platform::format(call.tokenError, {token.error->text()}));
            finish(token.error);
            return;
        }
        chatTrace("Identity token ok");
        chatTrace(platform::format(call.urlLine, {call.url}));
        // The token travels in the Authorization header and not in the address, which has just
        // been logged. The timeout of 60000 ms is one minute.
        platform::net::UrlRequest request{.url = call.url,
                                          .method = call.method,
                                          .headers = {{"Authorization", "Bearer " + *token.value},
                                                      {"Content-Type", "application/json"}},
                                          .timeoutMs = 60000,
                                          .maxBytes = kMaxAnswerBytes};
        // No body: say so, or the server waits for one that never comes.
        if (call.method == "PUT") request.headers["Content-Length"] = "0";
        platform::Device::current().shared<platform::net::ServiceLoader>().fetch(
            std::move(request), [call, finish](const platform::net::UrlResult& result) {
                // Both branches call finish once, as do the earlier exits, so one send gives one
                // completion as long as the token client and the loader each answer once.
                if (!result.ok()) {
                    platform::systemLog(platform::format(call.failed, {result.error->text()}));
                    finish(result.error);
                    return;
                }
                chatTrace(platform::format(call.answered, {std::to_string(result.body.size()) + " bytes"}));
                finish(std::nullopt);
            });
    });
}

}  // namespace tandivo::chat
