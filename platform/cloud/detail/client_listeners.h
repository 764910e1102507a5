#pragma once
// The listeners of one cloud client (authentication state, push messages): registered from any thread,
// always called later on the Device's main queue, and removed by dropping their Subscription, which stays
// safe to drop after the client is gone. Owned by the client; thread-safe; no lock is held while a
// listener runs.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/cloud/service_call.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform::cloud {

template <class Value>
class ClientListeners {
public:
    using Listener = std::function<void(const Value&)>;

    // Registers listener. When first is given, this listener alone is called with it (later, on the main queue)
    // unless it is removed before then.
    Subscription add(Device& device, Listener listener, std::optional<Value> first = std::nullopt) {
        auto entry = std::make_shared<Listener>(std::move(listener));
        int id = 0;
        {
            std::lock_guard lock(state_->mutex);
            id = state_->next++;
            state_->listeners.emplace(id, entry);
        }
        if (first) {
            postToMain(device, [weak = std::weak_ptr<Listener>(entry), value = std::move(*first)] {
                if (auto alive = weak.lock(); alive && *alive) (*alive)(value);
            });
        }
        return Subscription([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->listeners.erase(id);
            }
        });
    }

    // Calls every listener registered by the time the call runs, later, on the Device's main queue.
    void post(Device& device, Value value) const {
        postToMain(device, [state = state_, value = std::move(value)] {
            std::vector<std::shared_ptr<Listener>> listeners;
            {
                std::lock_guard lock(state->mutex);
                for (const auto& [id, listener] : state->listeners) {
                    if (*listener) listeners.push_back(listener);
                }
            }
            for (const auto& listener : listeners) (*listener)(value);
        });
    }

private:
    struct State {
        RankedMutex mutex{lock_rank::kRegistry, "ClientListeners"};
        std::map<int, std::shared_ptr<Listener>> listeners;
        int next = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform::cloud
