#pragma once
// A Device's client of push messaging: the notification-permission prompt (answered by the World), the
// device token, the registration token, topic subscribe and unsubscribe, and the application's message
// callback. The permission answer and both tokens survive a restart in an owner-only file of the Device's
// library folder; subscriptions live at the service. Owned by the Device (device.shared<PushClient>());
// callable from any thread. Completions and message listeners run later on the Device's main queue, the token
// refreshes in the order the tokens were kept whichever threads registered them; when the Device is cut off,
// requests that need the service fail with Unavailable.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cloud/detail/client_listeners.h"
#include "platform/cloud/push/message.h"
#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class PushServer;

class PushClient {
public:
    using ErrorCompletion = std::function<void(const OptionalError&)>;
    using TokenCompletion = std::function<void(const Result<std::string>&)>;

    explicit PushClient(Device& device);
    PushClient(const PushClient&) = delete;
    PushClient& operator=(const PushClient&) = delete;

    // Shows the prompt once; its answer (the World's for this Device) is kept and given to every later call.
    void requestPermission(std::function<void(bool granted)> completion);
    // The kept answer, or nothing before the prompt was shown.
    std::optional<bool> permission() const;

    // The device token of remote-notification registration (hex), made once per installation.
    void registerForRemoteNotifications(TokenCompletion completion);
    std::optional<std::string> deviceToken() const;

    // The registration token: the kept one while the service still knows it, else a new one asked of the
    // service (a service that lost its registrations no longer knows the kept one). Either is held at the
    // service by the member signed in on the Device at the call, whose pushes it then receives. Cut off:
    // the kept one unchecked, or Unavailable when there is none; Unavailable too when the service cannot
    // keep a new registration, or the kept one's new holder.
    void registrationToken(TokenCompletion completion);

    // Every registration token that replaces one this Device held: the service no longer knew the kept
    // one, or the kept one was lost with a damaged state file. Subscriptions belong to a token, so the
    // application subscribes its topics again under the new one.
    Subscription observeTokenRefresh(std::function<void(const std::string& token)> listener);

    // For the member signed in on the Device at the call. InvalidTopic (at once, nothing asked), Unavailable
    // (also when the registration it needs cannot be kept), PermissionDenied (the service's topic rules
    // refuse the member), SubscriptionFailed.
    void subscribe(const std::string& topic, ErrorCompletion completion);
    void unsubscribe(const std::string& topic, ErrorCompletion completion);

    // The application's callback: every message of a subscribed topic.
    Subscription observeMessages(std::function<void(const PushMessage&)> listener);

    // Called by the PushServer: hands message to the message listeners.
    void receive(const PushMessage& message);

private:
    // The registration token held by the member of idToken, registering first when there is none or the
    // service does not know the kept one (then the refresh listeners hear of it); the service's error when it
    // cannot keep a new registration or holder. Runs on a global queue.
    Result<std::string> ensureRegistered(const std::string& idToken);
    // Calls send with the identity token of the member signed in now: at once, or once a renewal the
    // credentials await has answered (the expired one would speak for nobody).
    void asSignedInMember(std::function<void(const std::string& idToken)> send);
    // Caller holds mutex_.
    void saveState() const;
    void request(const std::string& topic, const std::string& idToken,
                 std::function<OptionalError(PushServer&, const std::string& token)> call, ErrorCompletion completion);

    Device& device_;
    PushServer& server_;
    std::filesystem::path stateFile_;
    bool stateUnusable_ = false;  // the file is there but cannot be used: never replaced
    ClientListeners<PushMessage> messageListeners_;
    ClientListeners<std::string> tokenListeners_;

    mutable RankedMutex mutex_;
    std::optional<bool> permission_;               // guarded by mutex_
    std::optional<std::string> deviceToken_;       // guarded by mutex_
    std::optional<std::string> registrationToken_;  // guarded by mutex_
    bool tokenLost_ = false;                        // guarded by mutex_; a damaged state file held one
};

}  // namespace platform::cloud
