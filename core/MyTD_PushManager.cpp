/*
 * Keeps two comma-joined topic lists in user defaults, the subscribed topics and the dropped ones,
 * in step with what the push service holds for this phone. Registering a topic asks the service
 * and lists it; giving one up puts it on the dropped list until the service gives an answer other
 * than unreachable. initialize installs the observers that ask again: a renewed token replays the
 * subscribed list, a regained connection the dropped one. synchObject_ guards both lists and is
 * locked again by nested calls on the same thread, so it must stay re-entrant; stateMutex_ guards
 * only the token. Publishing to a topic is a separate HTTP request that uses neither list.
 */
#include "core/MyTD_PushManager.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/topic.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/net/url_address.h"
#include "platform/net/service_loader.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

constexpr int64_t kSendTimeoutMs = 30'000;
// In bytes: 64 * 1024 = 65536. The answer is only logged, so nothing depends on a larger body.
constexpr int64_t kSendAnswerCap = 64 * 1024;

// Empty pieces are skipped, so stray commas do no harm: "a,,b" gives "a" and "b", and "" gives
// nothing.
std::vector<std::string> splitEntries(const std::string& list) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start <= list.size()) {
        // find answers npos after the last comma; capping it at the size makes the tail an
        // ordinary piece. In "a,b" the second round has start 2 and end 3, then start becomes 4,
        // past the size of 3, and the loop ends.
        const size_t end = std::min(list.find(',', start), list.size());
        if (end > start) entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// Inverse of splitEntries as long as no entry is empty or holds a comma. No entries give "", which
// reads back as an empty list.
std::string joinEntries(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& entry : entries) list += (list.empty() ? "" : ",") + entry;
    return list;
}

platform::Error notConfiguredError() {
    platform::Error error = MyTD_Utils::createGenericErrorWithCode(0);
    error.description = "push publication is not configured (server key or sending host missing)";
    return error;
}

}  // namespace

MyTD_PushManager::MyTD_PushManager(platform::Device& device) : device_(device) {}

void MyTD_PushManager::initialize() {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:initialize");
    {
        // The inner block frees stateMutex_ before the push client is called and before
        // unsubscribeDropped takes synchObject_.
        std::lock_guard lock(stateMutex_);
        pushToken_.clear();
    }
    // The callback captures this, so the manager has to outlive the observation held in
    // tokenRefresh_; the same goes for connected_ below.
    tokenRefresh_ = device_.shared<platform::cloud::PushClient>().observeTokenRefresh(
        [this](const std::string& token) { tokenRenewed(token); });
    // A start without network leaves the kept token unchecked, and a topic already listed is never asked
    // for again: the token is checked as soon as the cloud can be reached.
    connected_ = platform::NotificationCenter::current().addObserver(MyTD_EVENT_CONNECTED, [this](const platform::Notification&) {
        // No completion is passed: a token that turns out to be renewed arrives through the
        // observer above.
        device_.shared<platform::cloud::PushClient>().registrationToken(nullptr);
        unsubscribeDropped();
    });
    // A log-out without network in an earlier run left topics the service still sends to this phone.
    unsubscribeDropped();
}

void MyTD_PushManager::tokenRenewed(const std::string& token) {
    {
        std::lock_guard lock(stateMutex_);
        pushToken_ = token;
    }
    // Held over the clearing and the whole loop, so no registration or drop on another thread can
    // slip between them.
    std::lock_guard lock(synchObject_);
    // The service ended the old token's subscriptions with it: nothing dropped is left to ask for.
    storeEntries(KEY_DROPPED_PUSH_SUBSCRIPTIONS, {});
    // Walks a copy of the list, so a refused topic can leave the stored list without disturbing
    // the loop. subscribe is called directly because registerForPushChannel would return early for
    // topics that are already listed.
    for (const std::string& topic : subscriptions()) subscribe(topic);
}

void MyTD_PushManager::registerForPushNotifications(DeviceTokenCompletion didRegister) {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:registerForPushNotifications");
    auto& client = device_.shared<platform::cloud::PushClient>();
    client.requestPermission(nullptr);
    // Does not wait for the permission answer. The device token goes to didRegister alone and is
    // not stored in pushToken_.
    client.registerForRemoteNotifications(std::move(didRegister));
}

void MyTD_PushManager::initializePushToken(const std::string& token) {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:initializePushToken");
    {
        std::lock_guard lock(stateMutex_);
        // An unusable token leaves the earlier one in place, and the topics below are registered
        // all the same.
        if (!MyTD_Utils::isStringEmptyOrNull(token)) pushToken_ = token;
    }
    const auto logged = device_.shared<MyTD_Data_Manager>().userLoggedManager();
    const auto userPublic = logged ? logged->getUserLoggedPublic() : std::nullopt;
    if (userPublic && !MyTD_Utils::isStringEmptyOrNull(userPublic->details.specialization)) {
        registerForPushChannel(getChannelIdBySpecId(userPublic->details.specialization));
    }
    registerForPushChannel(newsTopicOfAll());
}

std::string MyTD_PushManager::getPushToken() const {
    std::lock_guard lock(stateMutex_);
    return pushToken_;
}

// The specialization id is appended unchecked; registerForPushChannel later judges whether the
// result is a valid topic. An id of "12" gives the environment root followed by "_news_12".
std::string MyTD_PushManager::getChannelIdBySpecId(const std::string& specializationId) const {
    return std::string(kEnvironmentRootName) + "_news_" + specializationId;
}

std::string MyTD_PushManager::newsTopicOfAll() const {
    return getChannelIdBySpecId(device_.shared<MyTD_SpecializationManager>().getSpecializationAll());
}

void MyTD_PushManager::registerForPushChannel(const std::string& topic) {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:registerForPushChannel");
    if (auto invalid = platform::cloud::checkPushTopic(topic)) {
        platform::systemLog("MyTD_PushManager:registerForPushChannel " + invalid->description);
        return;
    }
    // Held until the topic is listed. A failure answer arriving on another thread must wait for
    // this lock, so its removeSubscription finds the entry instead of running before it is added.
    std::lock_guard lock(synchObject_);
    // Comes before the early return so that a listed topic is cleared as well; left on the dropped
    // list, it would be unsubscribed at the next connection.
    forgetDropped(topic);
    if (isAlreadySubscribed(topic)) return;
    subscribe(topic);
    addSubscription(topic);
}

void MyTD_PushManager::subscribe(const std::string& topic) {
    // The topic is captured by value because the answer can come after the caller's string is
    // gone.
    device_.shared<platform::cloud::PushClient>().subscribe(topic, [this, topic](const platform::OptionalError& error) {
        if (!error) {
            platform::systemLog("Subscribed to channel " + topic);
            return;
        }
        // Left listed, the topic would never be asked for again.
        platform::systemLog("Subscription to channel " + topic + " failed: " + error->description);
        removeSubscription(topic);
    });
}

void MyTD_PushManager::unRegisterForPushChannel(const std::string& topic) {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:unRegisterForPushChannel");
    if (platform::cloud::checkPushTopic(topic)) return;  // never subscribed: nothing to drop
    std::lock_guard lock(synchObject_);
    // Both lists are updated before the service is asked, so if the process ends or the network
    // fails in between, the topic is still known as dropped and is asked for again later.
    removeSubscription(topic);
    auto dropped = entries(KEY_DROPPED_PUSH_SUBSCRIPTIONS);
    // A topic given up twice is kept once, but the service is asked each time.
    if (std::find(dropped.begin(), dropped.end(), topic) == dropped.end()) {
        dropped.push_back(topic);
        storeEntries(KEY_DROPPED_PUSH_SUBSCRIPTIONS, dropped);
    }
    unsubscribe(topic);
}

void MyTD_PushManager::unsubscribe(const std::string& topic) {
    device_.shared<platform::cloud::PushClient>().unsubscribe(topic, [this, topic](const platform::OptionalError& error) {
        // The domain is compared along with the code, since an equal number from another domain
        // would mean a different error.
        const bool unreachable = error && error->domain == platform::cloud::kPushErrorDomain &&
                                 error->code == static_cast<int>(platform::cloud::PushError::Unavailable);
        if (unreachable) {
            platform::systemLog("Unsubscription from channel " + topic + " waits for the network: " + error->description);
            return;
        }
        // An unknown token took its subscriptions with it: the topic is gone from the service either way.
        platform::systemLog(error ? "Unsubscription from channel " + topic + " failed: " + error->description
                                  : "Unsubscribed to channel " + topic);
        forgetDropped(topic);
    });
}

void MyTD_PushManager::unsubscribeDropped() {
    std::lock_guard lock(synchObject_);
    // Works on a copy, so answers that shorten the stored list do not affect the loop. A topic
    // whose earlier request is still unanswered is simply asked for again.
    for (const std::string& topic : entries(KEY_DROPPED_PUSH_SUBSCRIPTIONS)) unsubscribe(topic);
}

void MyTD_PushManager::forgetDropped(const std::string& topic) {
    std::lock_guard lock(synchObject_);
    auto dropped = entries(KEY_DROPPED_PUSH_SUBSCRIPTIONS);
    const auto kept = std::remove(dropped.begin(), dropped.end(), topic);
    // Nothing matched, so the write to user defaults is skipped.
    if (kept == dropped.end()) return;
    dropped.erase(kept, dropped.end());
    storeEntries(KEY_DROPPED_PUSH_SUBSCRIPTIONS, dropped);
}

bool MyTD_PushManager::isDropped(const std::string& topic) const {
    std::lock_guard lock(synchObject_);
    const auto dropped = entries(KEY_DROPPED_PUSH_SUBSCRIPTIONS);
    return std::find(dropped.begin(), dropped.end(), topic) != dropped.end();
}

// Compares whole entries, so a topic ending in "_1" is not taken for one ending in "_12".
bool MyTD_PushManager::isAlreadySubscribed(const std::string& topic) const {
    std::lock_guard lock(synchObject_);
    const auto topics = subscriptions();
    return std::find(topics.begin(), topics.end(), topic) != topics.end();
}

// Changes the stored list only; the service is not asked. registerForPushChannel does both.
void MyTD_PushManager::addSubscription(const std::string& topic) {
    // A name with a "," would split into other entries.
    if (platform::cloud::checkPushTopic(topic)) return;
    std::lock_guard lock(synchObject_);
    auto topics = subscriptions();
    if (std::find(topics.begin(), topics.end(), topic) != topics.end()) return;
    topics.push_back(topic);
    storeSubscriptions(topics);
}

// Does not contact the service or mark the topic as dropped, which is what lets a failed
// subscription use it.
void MyTD_PushManager::removeSubscription(const std::string& topic) {
    std::lock_guard lock(synchObject_);
    auto topics = subscriptions();
    const auto kept = std::remove(topics.begin(), topics.end(), topic);
    if (kept == topics.end()) return;
    topics.erase(kept, topics.end());
    storeSubscriptions(topics);
}

void MyTD_PushManager::logout() {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:logout");
    std::lock_guard lock(synchObject_);
    const std::string newsOfAll = newsTopicOfAll();
    // The loop runs over a copy, as unRegisterForPushChannel removes each topic from the stored
    // list while it goes on.
    for (const std::string& topic : subscriptions()) {
        if (topic != newsOfAll) unRegisterForPushChannel(topic);
    }
    // Also removes the news topic of all, though it was not unsubscribed. Being unlisted, it is
    // asked for again at the next initializePushToken.
    storeSubscriptions({});
}

std::vector<std::string> MyTD_PushManager::subscriptions() const { return entries(KEY_ALL_PUSH_SUBSCRIPTIONS); }

void MyTD_PushManager::storeSubscriptions(const std::vector<std::string>& topics) {
    storeEntries(KEY_ALL_PUSH_SUBSCRIPTIONS, topics);
}

// A key that was never stored reads as an empty list, the same as a stored "".
std::vector<std::string> MyTD_PushManager::entries(const char* key) const {
    const auto list = device_.shared<platform::UserDefaults>().stringValue(key);
    if (MyTD_Utils::isStringEmptyOrNull(list)) return {};
    return splitEntries(*list);
}

// Replaces the whole list, so callers read, change and store under one hold of synchObject_. A
// failure is only logged, and callers carry on as if the list were stored.
void MyTD_PushManager::storeEntries(const char* key, const std::vector<std::string>& topics) {
    auto& defaults = device_.shared<platform::UserDefaults>();
    auto error = defaults.setString(key, joinEntries(topics));
    if (!error) error = defaults.synchronize();
    if (error) {
        platform::systemLog(std::string("MyTD_PushManager: the topic list ") + key + " is not on disk: " + error->text());
    }
}

void MyTD_PushManager::sendPushNewMessage(const std::optional<MyTD_Message>&, const std::optional<MyTD_Conversation>&) {
    MyTD_Utils::logCurrentMethod("MyTD_PushManager:sendPushNewMessage:onConversation");
}

void MyTD_PushManager::sendPushNewInvitation(const MyTD_Invitation&, const MyTD_Conversation&) {}

void MyTD_PushManager::sendPushNewPost(const MyTD_Post&) {}

// An empty answer means the request was handed over, not that it was delivered: a later failure
// shows up only in the log.
platform::OptionalError MyTD_PushManager::sendPushTopic(const std::string& topic, const std::string& text,
                                                               const std::string& title, const std::string&) {
    MyTD_Utils::logCurrentMethod("PushManager:sendPushTopic");
    platform::World& world = device_.world();
    const std::string serverKey = world.setting(kPushServerKeySetting);
    const std::string sendHost = world.setting(kPushSendHostSetting);
    const auto address = platform::net::UrlAddress::parse(sendHost + "/push/send");
    // The host is tested by itself because the parsed text is never empty: the path is already
    // appended to it.
    if (serverKey.empty() || sendHost.empty() || !address || !address->isHttp()) {
        platform::systemLog("PushManager:sendPushTopic: not sent, the publication is not configured");
        return notConfiguredError();
    }
    // Callers pass the bare topic name; "x" goes out as "/topics/x".
    const nlohmann::json body{{"topic", "/topics/" + topic},
                              {"priority", "high"},
                              {"notification", {{"body", text}, {"title", title}}}};
    // The replace handler turns invalid UTF-8 in the text or title into replacement characters,
    // where the default handler would throw. The completion captures nothing, so it does not
    // depend on this manager still existing when the answer comes on the background queue.
    device_.shared<platform::net::ServiceLoader>().fetch(
        {.url = address->text,
         .method = "POST",
         .headers = {{"Content-Type", "application/json"}, {"Authorization", "key=" + serverKey}},
         .body = platform::bytesOf(body.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)),
         .timeoutMs = kSendTimeoutMs,
         .maxBytes = kSendAnswerCap},
        [](const platform::net::UrlResult& result) {
            platform::systemLog(result.ok() ? "PushManager:sendPushTopic:response sent"
                                            : "PushManager:sendPushTopic:response " + result.error->description);
        },
        &world.globalQueue(platform::Priority::Background));
    return std::nullopt;
}

}  // namespace tandivo
