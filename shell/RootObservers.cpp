/*
 * Subscribes a root's actions to four application events on the main queue and keeps the
 * subscriptions in a member. The handlers share one Actions object, and each does nothing when its
 * function is empty.
 */
#include "shell/RootObservers.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {

RootObservers::RootObservers(Actions actions) {
    platform::assertMainQueue("RootObservers");
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    // Each handler owns a share of the actions, so they outlive the constructor and do not depend
    // on the address of this object, which may be moved.
    const auto shared = std::make_shared<Actions>(std::move(actions));
    for (const char* name : {MyTD_EVENT_POST_ADDED, MyTD_EVENT_UNREAD_MESSAGE_UPDATED}) {
        subscriptions_.push_back(center.addObserver(name, main, [shared](const platform::Notification&) {
            if (shared->updateBadges) shared->updateBadges();
        }));
    }
    subscriptions_.push_back(center.addObserver(MyTD_EVENT_LOGGED_OUT, main, [shared](const platform::Notification&) {
        if (shared->loggedOut) shared->loggedOut();
    }));
    subscriptions_.push_back(
        center.addObserver(MyTD_EVENT_PUBLIC_VERSION_UPDATED, main, [shared](const platform::Notification& note) {
            if (!shared->versionUpdated) return;
            // An event without this key passes on a null JSON value, so versionUpdated must accept
            // null.
            const auto found = note.userInfo->find(APP_MIN_VERSION_ALLOWED);
            shared->versionUpdated(found == note.userInfo->end() ? nlohmann::json() : *found);
        }));
}

}  // namespace tandivo
