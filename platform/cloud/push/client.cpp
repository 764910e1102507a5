#include "platform/cloud/push/client.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/push/topic.h"
#include "platform/cloud/service_call.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

// Queued work captures `this`: every task of this client carries its Device, the runtime drops such tasks
// once the Device is gone, and the client lives exactly as long as its Device.

namespace platform::cloud {
namespace {

constexpr const char* kStateFileName = "push_state.json";

Error unavailable() { return pushError(PushError::Unavailable, "The Device cannot reach the push-messaging service."); }

template <class Value>
std::optional<Value> optionalField(const nlohmann::json& document, const char* key) {
    auto it = document.find(key);
    if (it == document.end() || it->is_null()) return std::nullopt;
    return it->get<Value>();
}

template <class Value>
nlohmann::json jsonOf(const std::optional<Value>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

}  // namespace

PushClient::PushClient(Device& device)
    : device_(device),
      server_(device.world().shared<PushServer>()),
      stateFile_(device.libraryFolder() / kStateFileName),
      mutex_(lock_rank::kCloudClient, "PushClient") {
    constexpr uint64_t kMaxBytes = 64 * 1024;  // one device's permission, token and topics
    const auto bytes = readKeptFile(stateFile_, {kMaxBytes, "PushClient"});
    if (!bytes.ok()) {
        stateUnusable_ = true;
        systemLog("PushClient: the saved state cannot be used and is left as it is: " + bytes.error->description);
        return;
    }
    if (!*bytes.value) return;
    std::string damage;
    try {
        const auto document = parseBoundedJson(**bytes.value);
        if (document.is_object()) {
            permission_ = optionalField<bool>(document, "permission");
            deviceToken_ = optionalField<std::string>(document, "deviceToken");
            registrationToken_ = optionalField<std::string>(document, "registrationToken");
        } else {
            damage = "not an object";
        }
    } catch (const nlohmann::json::exception& error) {
        damage = error.what();
    }
    if (damage.empty()) return;
    permission_.reset();
    deviceToken_.reset();
    registrationToken_.reset();
    tokenLost_ = true;
    // Kept aside rather than replaced by the next save, for a look.
    stateUnusable_ = setDamagedFileAside(stateFile_, "PushClient", damage).has_value();
}

void PushClient::saveState() const {
    if (stateUnusable_) return;
    const nlohmann::json document{{"permission", jsonOf(permission_)},
                                  {"deviceToken", jsonOf(deviceToken_)},
                                  {"registrationToken", jsonOf(registrationToken_)}};
    if (auto error = writeFileAtomically(stateFile_, bytesOf(document.dump()), 0600)) {
        systemLog("PushClient: the push state will not survive a restart: " + error->text());
    }
}

void PushClient::requestPermission(std::function<void(bool granted)> completion) {
    bool granted = false;
    {
        std::lock_guard lock(mutex_);
        if (!permission_) {
            permission_ = server_.permissionAnswer(device_.name());
            saveState();
        }
        granted = *permission_;
    }
    if (completion) postToMain(device_, [completion = std::move(completion), granted] { completion(granted); });
}

std::optional<bool> PushClient::permission() const {
    std::lock_guard lock(mutex_);
    return permission_;
}

void PushClient::registerForRemoteNotifications(TokenCompletion completion) {
    callService(
        device_, Result<std::string>::failure(unavailable()),
        [this] {
            std::lock_guard lock(mutex_);
            if (!deviceToken_) {
                deviceToken_ = media::crypto::hex(media::crypto::randomBytes(device_.world(), 32));
                saveState();
            }
            return Result<std::string>::success(*deviceToken_);
        },
        [completion = std::move(completion)](const Result<std::string>& answer) {
            if (completion) completion(answer);
        });
}

std::optional<std::string> PushClient::deviceToken() const {
    std::lock_guard lock(mutex_);
    return deviceToken_;
}

void PushClient::registrationToken(TokenCompletion completion) {
    std::optional<std::string> kept;
    {
        std::lock_guard lock(mutex_);
        kept = registrationToken_;
    }
    // Cut off, the kept token is the best answer there is: it is checked at the next call that reaches the
    // service.
    asSignedInMember([this, kept, completion = std::move(completion)](const std::string& idToken) {
        callService(
            device_, kept ? Result<std::string>::success(*kept) : Result<std::string>::failure(unavailable()),
            [this, idToken] { return ensureRegistered(idToken); },
            [completion](const Result<std::string>& answer) {
                if (completion) completion(answer);
            });
    });
}

Subscription PushClient::observeTokenRefresh(std::function<void(const std::string& token)> listener) {
    return tokenListeners_.add(device_, std::move(listener));
}

Result<std::string> PushClient::ensureRegistered(const std::string& idToken) {
    std::lock_guard lock(mutex_);
    if (registrationToken_) {
        const auto held = server_.holdRegistration(*registrationToken_, idToken);
        if (!held.ok()) return Result<std::string>::failure(*held.error);
        if (*held.value) return Result<std::string>::success(*registrationToken_);
        systemLog("PushClient: the service no longer knows the kept registration token; registering again");
    }
    const bool refresh = registrationToken_ || tokenLost_;
    // Refused, the kept token (if any) stays as it was: the next call that reaches the service asks again.
    auto registered = server_.registerDevice(device_.name(), idToken);
    if (!registered.ok()) return registered;
    registrationToken_ = std::move(*registered.value);
    tokenLost_ = false;
    saveState();
    // Posted under the lock: two queues may register one after the other, and the listeners must end on the
    // token kept last, not on the one whose post happened to come later.
    if (refresh) tokenListeners_.post(device_, *registrationToken_);
    return Result<std::string>::success(*registrationToken_);
}

void PushClient::asSignedInMember(std::function<void(const std::string& idToken)> send) {
    const CredentialsValue credentials = device_.credentials().get();
    if (!device_.reachable() || !credentials.awaitsIdToken(device_.world().nowMs())) return send(credentials.idToken);
    // Sent now, it would go as nobody: it waits for the renewed token, or goes as the Device then stands.
    device_.shared<AuthClient>().idToken(false, [this, send = std::move(send)](const Result<std::string>& token) {
        send(token.ok() ? *token.value : device_.credentials().get().idToken);
    });
}

void PushClient::subscribe(const std::string& topic, ErrorCompletion completion) {
    // As the member signed in on the Device now: the service lets a member follow its own topics only.
    asSignedInMember([this, topic, completion = std::move(completion)](const std::string& idToken) {
        request(topic, idToken,
                [topic, idToken](PushServer& server, const std::string& token) { return server.subscribe(token, topic, idToken); },
                completion);
    });
}

void PushClient::unsubscribe(const std::string& topic, ErrorCompletion completion) {
    // Ending a subscription needs nobody's word: it goes at once, as the Device stands.
    request(topic, device_.credentials().get().idToken,
            [topic](PushServer& server, const std::string& token) { return server.unsubscribe(token, topic); },
            std::move(completion));
}

void PushClient::request(const std::string& topic, const std::string& idToken,
                         std::function<OptionalError(PushServer&, const std::string&)> call, ErrorCompletion completion) {
    auto finish = [completion = std::move(completion)](const OptionalError& error) {
        if (completion) completion(error);
    };
    if (auto invalid = checkPushTopic(topic)) {
        postToMain(device_, [finish = std::move(finish), invalid] { finish(invalid); });
        return;
    }
    callService(
        device_, OptionalError(unavailable()),
        [this, idToken, call = std::move(call)] {
            const auto registered = ensureRegistered(idToken);
            return registered.ok() ? call(server_, *registered.value) : registered.error;
        },
        std::move(finish));
}

Subscription PushClient::observeMessages(std::function<void(const PushMessage&)> listener) {
    return messageListeners_.add(device_, std::move(listener));
}

void PushClient::receive(const PushMessage& message) { messageListeners_.post(device_, message); }

}  // namespace platform::cloud
