#pragma once
// How the cloud managers listen: the database calls on the main queue, and every delivery moves at once to
// the Device's serial delivery queue, where it is parsed, stored and posted in the order the database raised
// it (a refused write's value and then its undo). Plain functions; any thread.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/query.h"

namespace platform {
class Queue;
}

namespace tandivo {

struct MyTD_CloudListener {
    // One delivery that is not a removal: the key of the node or child delivered, and its value.
    using Delivery = std::function<void(const std::string& key, const nlohmann::json& value)>;

    // The current Device's serial queue of listener deliveries, made on first use. Work queued on it runs
    // after every delivery queued before: a write's answer passes through it, so that the store holds what
    // the events before that answer brought (the undo of a refused write) when its completion runs.
    static platform::Queue& deliveryQueue();

    // Listens to type on query. Each delivery moves to the delivery queue, logs responseLabel and,
    // unless its value is null (a removed node or child: nothing stored, nothing posted), goes to deliver.
    // A cancelled listener writes cancelText and the error's description to the log, then runs cancelled
    // (when given) on the main queue.
    static platform::cloud::ObserverHandle observeInBackground(const platform::cloud::DatabaseQuery& query,
                                                               platform::cloud::DatabaseEventType type,
                                                               std::string responseLabel, std::string cancelText,
                                                               Delivery deliver,
                                                               std::function<void()> cancelled = nullptr);
};

}  // namespace tandivo
