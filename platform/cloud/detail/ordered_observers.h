#pragma once
// The World-side observers of one cloud service's changes (the services living next to the servers watch
// commits and stored files through them). Each observer has a serial queue of its own and hears the changes
// in the order the service made them, never under the service's lock: the service records each change
// under its lock (record() only appends), then, once the lock is released, announces what it recorded.
// Every announcement delivers an observer's oldest undelivered change, so the order holds however the
// announcements of two threads interleave.
// Owned by the service. record() under the service's lock; add(), announce() and dropping a Subscription
// from anywhere, outside that lock. No lock is held while an observer runs.
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"
#include "platform/runtime/world.h"

namespace platform::cloud {

// Scope: what an observer asked to watch (a path, a folder). Event: what it hears of one change.
template <class Scope, class Event>
class OrderedObservers {
public:
    using Observer = std::function<void(const Event&)>;

    OrderedObservers(World& world, std::string queueLabel) : world_(world), label_(std::move(queueLabel)) {}
    OrderedObservers(const OrderedObservers&) = delete;
    OrderedObservers& operator=(const OrderedObservers&) = delete;

    Subscription add(Scope scope, Observer observer) {
        auto entry = std::make_shared<Entry>(std::move(scope), std::move(observer), world_.makeSerialQueue(label_));
        uint64_t id;
        {
            std::lock_guard lock(state_->mutex);
            id = state_->next++;
            state_->entries.emplace(id, entry);
            state_->any = true;
        }
        return Subscription([weakState = std::weak_ptr<State>(state_), id, entry] {
            entry->stop();
            if (auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                state->entries.erase(id);
                state->any = !state->entries.empty();
            }
        });
    }

    // Whether anyone observes: lets the service skip working out events nobody hears.
    bool any() const { return state_->any.load(std::memory_order_relaxed); }

    // Under the service's lock: hands each observer the event eventFor(scope) answers, if any.
    template <class EventFor>
    void record(EventFor&& eventFor) {
        if (!any()) return;
        std::lock_guard lock(state_->mutex);
        for (auto& [id, entry] : state_->entries) {
            std::optional<Event> event = eventFor(entry->scope);
            if (!event) continue;
            entry->push(std::move(*event));
            state_->owed.push_back(entry);
        }
    }

    // Outside the service's lock: one delivery on the observer's queue for every event recorded.
    void announce() {
        if (!any()) return;
        std::vector<std::shared_ptr<Entry>> owed;
        {
            std::lock_guard lock(state_->mutex);
            owed.swap(state_->owed);
        }
        // The observer is World-side: its deliveries must not end with the Device whose write it hears.
        const WorldSideScope worldSide;
        for (auto& entry : owed) {
            entry->queue->async([entry] { entry->deliverOldest(); });
        }
    }

private:
    struct Entry {
        Entry(Scope s, Observer o, std::shared_ptr<Queue> q) : scope(std::move(s)), observer(std::move(o)), queue(std::move(q)) {}
        const Scope scope;
        const Observer observer;
        const std::shared_ptr<Queue> queue;
        RankedMutex mutex{lock_rank::kLeaf, "OrderedObservers::Entry"};
        std::deque<Event> pending;  // guarded by mutex
        bool stopped = false;       // guarded by mutex

        void push(Event event) {
            std::lock_guard lock(mutex);
            if (!stopped) pending.push_back(std::move(event));
        }
        void stop() {
            std::lock_guard lock(mutex);
            stopped = true;
            pending.clear();
        }
        void deliverOldest() {
            std::optional<Event> event;
            {
                std::lock_guard lock(mutex);
                if (stopped || pending.empty()) return;
                event.emplace(std::move(pending.front()));
                pending.pop_front();
            }
            observer(*event);
        }
    };
    // Shared with the Subscriptions, which may outlive the service.
    struct State {
        RankedMutex mutex{lock_rank::kRegistry, "OrderedObservers"};
        std::map<uint64_t, std::shared_ptr<Entry>> entries;  // guarded by mutex
        std::vector<std::shared_ptr<Entry>> owed;            // guarded by mutex: one per recorded event
        uint64_t next = 1;                                   // guarded by mutex
        std::atomic<bool> any = false;
    };

    World& world_;
    const std::string label_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform::cloud
