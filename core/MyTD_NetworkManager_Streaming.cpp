// The video session service's client: server time, a session id for a new conversation, a user's token
// for a session, the checks of those requests and the opening of their answers. Part of the cloud core
// MyTD_NetworkManager (declared there); kept apart because it speaks HTTP to the deployment's own service
// rather than to the cloud database.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/log.h"
#include "platform/foundation/utf8.h"
#include "platform/media/crypto.h"
#include "platform/net/url_address.h"
#include "platform/net/percent_escape.h"
#include "platform/net/service_loader.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo {
namespace {

// The conversation type whose sessions come from the one-to-one address.
constexpr std::string_view kOneToOneType = "1_V_1";

// The service's answers are a few short JSON fields: anything slower or larger is no answer.
constexpr int64_t kAnswerTimeoutMs = 30'000;
constexpr int64_t kAnswerCap = 16 * 1024;

platform::Queue& completionQueue(platform::Device& device) {
    return device.world().globalQueue(platform::Priority::Background);
}

// The value of the stored constant, or none when it is not stored.
std::optional<std::string> storedConstant(const char* constantId) {
    const auto table = MyTandivo::dbManager().constantsDBManager();
    if (!table) return std::nullopt;
    const auto constant = table->getConstantsById(constantId);
    if (!constant) return std::nullopt;
    return constant->details.value;
}

// The check of a request: the subject (conversation or session id), the time, the input pass ("" when
// none is stored) and the user.
std::string requestChecksum(const std::string& subject, int64_t timestamp, const char* inputPassConstant,
                            const std::string& userId) {
    const std::string pass = storedConstant(inputPassConstant).value_or("");
    return MyTD_Utils::sha256HashFor(subject + "_" + std::to_string(timestamp) + "_" + pass + "_" + userId);
}

// The received value as sent when no output pass is stored; else opened with it: strict Base64, then
// AES-256-CBC keyed by the pass with the IV from the checksum, read as UTF-8. None when any step fails.
std::optional<std::string> openAnswer(const std::string& received, const std::string& checksum,
                                      const char* outputPassConstant) {
    const auto pass = storedConstant(outputPassConstant);
    if (!pass) return received;
    const auto sealed = platform::media::crypto::base64Decode(received);
    if (!sealed) return std::nullopt;
    const auto plain = MyTD_Utils::AES256Decrypt(*sealed, *pass, checksum);
    if (!plain) return std::nullopt;
    std::string text = platform::textOf(*plain);
    if (!platform::isUtf8(text)) return std::nullopt;
    return text;
}

// One GET of the service. done gets, on the background global queue, the JSON object of a 200 answer, or
// none for anything else (no address, refused, timed out, too large, another status, no JSON object).
void getServiceJson(platform::Device& device, const std::string& url, const std::string& label,
                    std::function<void(std::optional<nlohmann::json>)> done) {
    platform::Queue& queue = completionQueue(device);
    const auto address = platform::net::UrlAddress::parse(url);
    if (!address || !address->isHttp()) {
        platform::systemLog(label + " Error: the service's address is not an http address");
        queue.async([done = std::move(done)] { done(std::nullopt); });
        return;
    }
    device.shared<platform::net::ServiceLoader>().fetch(
        {.url = address->text, .timeoutMs = kAnswerTimeoutMs, .maxBytes = kAnswerCap},
        [label, done = std::move(done)](const platform::net::UrlResult& result) {
            if (!result.ok() || result.response->status != 200) {
                platform::systemLog(label + " Error: " +
                                    (result.ok() ? "HTTP " + std::to_string(result.response->status)
                                                 : result.error->description));
                return done(std::nullopt);
            }
            nlohmann::json answer = platform::parseBoundedJson(result.body);
            if (!answer.is_object()) {
                platform::systemLog(label + " Error: the answer is no JSON object");
                return done(std::nullopt);
            }
            done(std::move(answer));
        },
        &queue);
}

// What tells a session request from a token request.
struct StreamingAsk {
    std::string label;          // the trace label of the operation
    const char* addressConstant;
    std::string subjectName;    // the query name of the subject: "conversationId" or "sessionId"
    std::string subject;
    std::string userId;
    std::string answerKey;      // "sessionId" or "token"
    std::function<std::string(int64_t timestamp)> checksum;
    std::function<std::optional<std::string>(const std::string& received, const std::string& checksum)> open;
};

// Server time, then the GET of the request with its check, then the answer's value opened: completion
// once, on the background global queue, with a non-empty value or the generic error.
void askStreamingValue(MyTD_NetworkManager& manager, platform::Device& device, StreamingAsk ask,
                       MyTD_NetworkManager::StreamingValueCompletion completion) {
    auto finish = [completion = std::move(completion)](const std::optional<std::string>& value) {
        if (!completion) return;
        if (value && !value->empty()) return completion(value, std::nullopt);
        completion(std::nullopt, genericError());
    };
    const auto address = storedConstant(ask.addressConstant);
    if (!address) {
        platform::systemLog(ask.label + " Error: the service's address is not stored");
        completionQueue(device).async([finish = std::move(finish)] { finish(std::nullopt); });
        return;
    }
    manager.streaming_getTimestampOnServer([&device, ask = std::move(ask), address = *address, finish = std::move(finish)](
                                               int64_t timestamp, const std::optional<platform::Error>& error) {
        if (error) return finish(std::nullopt);
        const std::string checksum = ask.checksum(timestamp);
        const std::string url = address + "?" + ask.subjectName + "=" + platform::percentEscape(ask.subject) +
                                "&userId=" + platform::percentEscape(ask.userId) +
                                "&timestamp=" + std::to_string(timestamp) + "&checksum=" + checksum;
        getServiceJson(device, url, ask.label, [ask, checksum, finish](std::optional<nlohmann::json> answer) {
            MyTD_Utils::logCurrentMethod(ask.label + ":response");
            const auto received = answer ? answer->find(ask.answerKey) : nlohmann::json::iterator{};
            if (!answer || received == answer->end() || !received->is_string()) return finish(std::nullopt);
            finish(ask.open(received->get<std::string>(), checksum));
        });
    });
}

}  // namespace

void MyTD_NetworkManager::streaming_getTimestampOnServer(StreamingTimestampCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:streaming_getTimestampOnServer");
    auto finish = [completion = std::move(completion)](std::optional<int64_t> timestamp) {
        if (!completion) return;
        if (timestamp) return completion(*timestamp, std::nullopt);
        completion(0, genericError());
    };
    const auto address = storedConstant(STREAMING_GET_TIMESTAMP_URL);
    if (!address) {
        platform::systemLog("streaming_getTimestampOnServer: Error: the service's time address is not stored");
        completionQueue(device_).async([finish = std::move(finish)] { finish(std::nullopt); });
        return;
    }
    getServiceJson(device_, *address, "streaming_getTimestampOnServer:", [finish](std::optional<nlohmann::json> answer) {
        // A time answer without its number is no time: a request sent with 0 would only be refused.
        const auto time = answer ? answer->find("timestamp") : nlohmann::json::iterator{};
        if (!answer || time == answer->end() || !time->is_number()) return finish(std::nullopt);
        platform::systemLog("streaming_getTimestampOnServer : The response is - " + answer->dump());
        finish(MyTD_Utils::setCorrectValue_Number(*time, int64_t{0}));
    });
}

void MyTD_NetworkManager::streaming_getSessionForConversation(const std::string& conversationId,
                                                              const std::string& conversationType,
                                                              const std::string& userId,
                                                              StreamingValueCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:streaming_getSessionForConversation");
    StreamingAsk ask{
        .label = "MyTD_NetworkManager:streaming_getSessionForConversation",
        .addressConstant =
            conversationType == kOneToOneType ? STREAMING_CREATE_SESSION_1V1_URL : CREATE_SESSION_GROUP_URL,
        .subjectName = "conversationId",
        .subject = conversationId,
        .userId = userId,
        .answerKey = "sessionId",
        .checksum = [this, conversationId, userId](int64_t timestamp) {
            return streaming_checkSum_createSession(conversationId, userId, timestamp);
        },
        .open = [this](const std::string& received, const std::string& checksum) {
            return decryptSessionIdReceived(received, checksum);
        },
    };
    askStreamingValue(*this, device_, std::move(ask), std::move(completion));
}

void MyTD_NetworkManager::streaming_getTokenForSession(const std::string& sessionId, const std::string& userId,
                                                       StreamingValueCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:streaming_getTokenForSession");
    StreamingAsk ask{
        .label = "MyTD_NetworkManager:streaming_getTokenForSession",
        .addressConstant = CREATE_TOKEN_URL,
        .subjectName = "sessionId",
        .subject = sessionId,
        .userId = userId,
        .answerKey = "token",
        .checksum = [this, sessionId, userId](int64_t timestamp) {
            return streaming_checkSum_createToken(sessionId, userId, timestamp);
        },
        .open = [this](const std::string& received, const std::string& checksum) {
            return decryptTokenReceived(received, checksum);
        },
    };
    askStreamingValue(*this, device_, std::move(ask), std::move(completion));
}

std::string MyTD_NetworkManager::streaming_checkSum_createSession(const std::string& conversationId,
                                                                  const std::string& userId, int64_t timestamp) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:streaming_checkSum_createSession");
    return requestChecksum(conversationId, timestamp, CREATE_SESSION_PWD_INPUT, userId);
}

std::string MyTD_NetworkManager::streaming_checkSum_createToken(const std::string& sessionId, const std::string& userId,
                                                                int64_t timestamp) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:streaming_checkSum_createToken");
    return requestChecksum(sessionId, timestamp, CREATE_TOKEN_PWD_INPUT, userId);
}

std::optional<std::string> MyTD_NetworkManager::decryptSessionIdReceived(const std::string& received,
                                                                         const std::string& checksum) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:decryptSessionIdReceived");
    return openAnswer(received, checksum, CREATE_SESSION_PWD_OUTPUT);
}

std::optional<std::string> MyTD_NetworkManager::decryptTokenReceived(const std::string& received,
                                                                     const std::string& checksum) {
    MyTD_Utils::logCurrentMethod("MyTD_NetworkManager:decryptTokenReceived");
    return openAnswer(received, checksum, CREATE_TOKEN_PWD_OUTPUT);
}

}  // namespace tandivo
