#pragma once
// The Device's push topics: notification permission, the registration token, topic subscribe and
// unsubscribe at the push-messaging service, and the list of subscribed topics kept in user defaults
// ("KEY_ALL_PUSH_SUBSCRIPTIONS", entries joined by ","), including the news topics of the logged member's
// specialization and of all specializations. A topic given up leaves the list at once and waits on a second
// one ("KEY_DROPPED_PUSH_SUBSCRIPTIONS") until the service has heard of it, asked again each time the cloud
// can be reached: a log-out without network leaves nothing of the member subscribed, and what the service
// still sends meanwhile is dropped on arrival. One per Device, for the process (MyTandivo pushManager); any
// thread may call it. The service answers on the Device's main queue; they only log, except a failed
// subscription, whose topic leaves the list again so that a later registration retries it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class Device;
}

namespace tandivo {

struct MyTD_Conversation;
struct MyTD_Invitation;
struct MyTD_Message;
struct MyTD_Post;

inline constexpr const char* KEY_ALL_PUSH_SUBSCRIPTIONS = "KEY_ALL_PUSH_SUBSCRIPTIONS";
inline constexpr const char* KEY_DROPPED_PUSH_SUBSCRIPTIONS = "KEY_DROPPED_PUSH_SUBSCRIPTIONS";
// World settings of the HTTP publication to a topic: the service's server key, and the sending service's
// address as "https://host[:port]". Deployment values, empty unless configured.
inline constexpr const char* kPushServerKeySetting = "push.server_key";
inline constexpr const char* kPushSendHostSetting = "push.send_host";

class MyTD_PushManager {
public:
    // The device token of remote-notification registration, or why there is none.
    using DeviceTokenCompletion = std::function<void(const platform::Result<std::string>& deviceToken)>;

    explicit MyTD_PushManager(platform::Device& device);
    MyTD_PushManager(const MyTD_PushManager&) = delete;
    MyTD_PushManager& operator=(const MyTD_PushManager&) = delete;

    // Forgets the kept token and starts following the push client's refreshed registration tokens: under
    // each, every listed topic is subscribed again, since the topics of a token the service lost went with it.
    // Each time the cloud can be reached again the kept token is checked and the dropped topics are asked
    // for again (MyTD_EVENT_CONNECTED); they are asked for once at once too.
    // MyTandivo::configure calls it once.
    void initialize();

    // Asks for permission to notify (the answer is not needed here), then registers for remote
    // notifications; didRegister gets the device token on the main queue, as the application's delegate would.
    void registerForPushNotifications(DeviceTokenCompletion didRegister);

    // Keeps token unless it is empty or "null", then subscribes the news topic of the specialization in
    // the logged member's stored public details and the "ALL" news topic. Before anyone is logged in (or
    // before their public record is stored, or with no specialization set) only the "ALL" topic.
    void initializePushToken(const std::string& token);
    // The kept registration token, "" when none.
    std::string getPushToken() const;

    // "<environment root>_news_<specialization id>"
    std::string getChannelIdBySpecId(const std::string& specializationId) const;

    // Subscribes topic and lists it at once, unless it is listed already; it is no longer dropped. A topic
    // the service refuses as a name is neither asked for nor listed.
    void registerForPushChannel(const std::string& topic);
    // Takes topic off the list (listed or not) and drops it: unsubscribed now, or once the cloud can be
    // reached when the network is down.
    void unRegisterForPushChannel(const std::string& topic);
    // Whether topic was dropped and the service may not have heard yet: its messages are not for this phone.
    bool isDropped(const std::string& topic) const;

    // Whether topic is an entry of the stored list.
    bool isAlreadySubscribed(const std::string& topic) const;
    // Appends topic to the stored list unless it is an entry already (or no valid topic name).
    void addSubscription(const std::string& topic);
    // Removes topic's entry from the stored list, leaving every other entry as it is.
    void removeSubscription(const std::string& topic);

    // The member logs out: drops every topic the list holds (the member's conversations, invitations and
    // specialization news: the next member on this Device is another), keeps the "ALL" news topic
    // subscribed and stores "".
    void logout();

    // Hooks for notifying the other members of something new; members are told through their topics by
    // the publishers outside the application, so each does nothing. The messages manager's send calls the
    // first after each message that is not a "SYSTEM" one.
    // The message is none after a failed send, the conversation none when it is not stored.
    void sendPushNewMessage(const std::optional<MyTD_Message>& message,
                            const std::optional<MyTD_Conversation>& conversation);
    void sendPushNewInvitation(const MyTD_Invitation& invitation, const MyTD_Conversation& conversation);
    void sendPushNewPost(const MyTD_Post& post);

    // Publishes a notification to topic over HTTP. Without a configured server key and sending host it
    // sends nothing and answers an error; otherwise the request goes out and its answer is only logged.
    platform::OptionalError sendPushTopic(const std::string& topic, const std::string& text,
                                                 const std::string& title, const std::string& pushId);

private:
    // Asks the service for topic; a refusal takes it off the list again. Callers hold synchObject_.
    void subscribe(const std::string& topic);
    // Asks the service to end topic; once it has (or the topic is gone from it), topic is no longer dropped.
    // Unreachable, it stays dropped.
    void unsubscribe(const std::string& topic);
    void unsubscribeDropped();
    void forgetDropped(const std::string& topic);
    // A refreshed registration token: kept, and every listed topic subscribed under it.
    void tokenRenewed(const std::string& token);
    // Callers hold synchObject_.
    std::vector<std::string> subscriptions() const;
    void storeSubscriptions(const std::vector<std::string>& topics);
    // The topic list kept under key, and its replacement.
    std::vector<std::string> entries(const char* key) const;
    void storeEntries(const char* key, const std::vector<std::string>& topics);
    std::string newsTopicOfAll() const;

    platform::Device& device_;
    // Held around every read-modify-write of the stored list and the service request that goes with it.
    // Ranked after the managers' own locks and the store lock, so that any data-layer code may call in.
    mutable platform::RankedMutex synchObject_{platform::lock_rank::kPushSubscriptions, "MyTD_PushManager.synchObject"};
    mutable platform::RankedMutex stateMutex_{platform::lock_rank::kLeaf, "MyTD_PushManager.state"};
    std::string pushToken_;  // guarded by stateMutex_
    platform::Subscription tokenRefresh_;
    platform::Subscription connected_;
};

}  // namespace tandivo
