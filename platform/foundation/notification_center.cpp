/*
 * Keeps observers in a registry, by name or in a list for any name, and hands each posted
 * notification to those that match. post copies the matching entries under the lock and calls
 * observers after releasing it, directly or through their queue. Ending a Subscription clears the
 * entry's active flag, which deliver checks last, and then unlinks the entry.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"

namespace platform {

NotificationCenter::Registry::Registry() : mutex(lock_rank::kRegistry, "NotificationCenter") {}

std::vector<std::shared_ptr<NotificationCenter::Entry>>& NotificationCenter::Registry::listFor(
    const std::optional<std::string>& name) {
    // The lookup creates an empty list for a new name, so the caller must hold the registry's
    // mutex.
    return name ? byName[*name] : anyName;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter& NotificationCenter::current() { return Device::current().shared<NotificationCenter>(); }

Subscription NotificationCenter::addObserver(std::optional<std::string> name, Observer observer) {
    return add(std::move(name), nullptr, std::move(observer));
}

Subscription NotificationCenter::addObserver(std::optional<std::string> name, Queue& queue, Observer observer) {
    return add(std::move(name), &queue, std::move(observer));
}

Subscription NotificationCenter::add(std::optional<std::string> name, Queue* queue, Observer observer) {
    if (!observer) return Subscription();
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->queue = queue;
    entry->observer = std::move(observer);
    {
        std::lock_guard lock(registry_->mutex);
        entry->order = registry_->nextOrder++;
        registry_->listFor(entry->name).push_back(entry);
    }
    // Held weakly, so a Subscription that outlives the center does not keep the registry alive.
    std::weak_ptr<Registry> weakRegistry = registry_;
    return Subscription([weakRegistry, entry] {
        // Cleared before the unlinking, because a post may already have copied this entry and
        // would still reach it.
        entry->active = false;
        auto registry = weakRegistry.lock();
        if (!registry) return;
        std::lock_guard lock(registry->mutex);
        auto& list = registry->listFor(entry->name);
        std::erase(list, entry);
        // Drops the name with its last observer, so names no longer observed do not pile up.
        if (list.empty() && entry->name) registry->byName.erase(*entry->name);
    });
}

void NotificationCenter::post(const std::string& name) { post(name, nlohmann::json::object()); }

void NotificationCenter::post(const std::string& name, nlohmann::json userInfo) {
    // Observers without a queue run on this thread, inside this call, and would otherwise run
    // under the caller's locks.
    assertNoLocksHeld("NotificationCenter::post");
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard lock(registry_->mutex);
        matching = registry_->anyName;
        if (auto it = registry_->byName.find(name); it != registry_->byName.end()) {
            matching.insert(matching.end(), it->second.begin(), it->second.end());
        }
    }
    // Merges the two lists into the order of registration: a named observer 0, one for any name 1
    // and a named 2 are called as 0, 1, 2.
    std::sort(matching.begin(), matching.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
    const auto notification = std::make_shared<const Notification>(Notification{name, std::move(userInfo)});
    for (const auto& entry : matching) {
        if (entry->queue) {
            // The task shares ownership of entry and notification, so both last until it runs,
            // after post has returned.
            entry->queue->async([entry, notification] { deliver(entry, *notification); });
        } else {
            deliver(entry, *notification);
        }
    }
}

void NotificationCenter::deliver(const std::shared_ptr<Entry>& entry, const Notification& notification) {
    // An observer removed by an earlier observer of the same post, or before its queued delivery ran,
    // hears nothing more.
    if (entry->active) entry->observer(notification);
}

}  // namespace platform
