#pragma once
// Named notifications within one Device: the data layer posts "MyTD_EVENT_..." names with JSON user
// information, screens and managers observe them. Owned by the Device (Device::shared<NotificationCenter>());
// any thread may post, add or remove observers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/json_value.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {

struct Notification {
    std::string name;
    JsonValue userInfo;  // an object
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The centre of the current Device (aborts outside a Device's work, as Device::current() does).
    static NotificationCenter& current();

    // Calls observer on the posting thread, inside post(), for every notification named name (every
    // notification when name is absent). Observers are called in the order they were added. Destroying
    // the token removes the observer: it is not called again from then on (a call already running on
    // another thread at that moment is not waited for).
    [[nodiscard]] Subscription addObserver(std::optional<std::string> name, Observer observer);
    // The same, but each delivery is queued onto queue (which must outlive the token). A delivery still
    // queued when the token goes is dropped.
    [[nodiscard]] Subscription addObserver(std::optional<std::string> name, Queue& queue, Observer observer);

    // Delivers to every matching observer. Must be called with no ranked lock held: observers may take any.
    void post(const std::string& name, nlohmann::json userInfo);
    // The same with an empty object as the user information.
    void post(const std::string& name);

private:
    struct Entry {
        uint64_t order = 0;
        std::optional<std::string> name;
        Queue* queue = nullptr;
        Observer observer;
        std::atomic<bool> active{true};
    };
    // Shared with the tokens so that a token outliving the centre removes nothing and crashes nothing.
    struct Registry {
        RankedMutex mutex;
        uint64_t nextOrder = 0;
        std::map<std::string, std::vector<std::shared_ptr<Entry>>> byName;
        std::vector<std::shared_ptr<Entry>> anyName;
        Registry();
        std::vector<std::shared_ptr<Entry>>& listFor(const std::optional<std::string>& name);
    };

    Subscription add(std::optional<std::string> name, Queue* queue, Observer observer);
    static void deliver(const std::shared_ptr<Entry>& entry, const Notification& notification);

    std::shared_ptr<Registry> registry_;
};

}  // namespace platform
