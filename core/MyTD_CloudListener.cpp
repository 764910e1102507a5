/*
 * Carries database events from the observer callback to the delivery queue and then to the
 * caller's function. Each event is reduced to its key and value, and one block is queued for it on
 * the current Device's serial queue, so blocks run in the order the callbacks queued them.
 * Cancellation does not pass through that queue: its callback logs and notifies directly.
 */
#include "core/MyTD_CloudListener.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_Utils.h"
#include "platform/cloud/database/snapshot.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"

namespace tandivo {
namespace {

// One per Device: serial, so that two events of one node are never stored out of order.
struct DeliveryQueue {
    explicit DeliveryQueue(platform::Device& device) : queue(device.world().makeSerialQueue("cloud deliveries")) {}
    std::shared_ptr<platform::Queue> queue;
};

}  // namespace

platform::Queue& MyTD_CloudListener::deliveryQueue() {
    return *platform::Device::current().shared<DeliveryQueue>().queue;
}

platform::cloud::ObserverHandle MyTD_CloudListener::observeInBackground(const platform::cloud::DatabaseQuery& query,
                                                                        platform::cloud::DatabaseEventType type,
                                                                        std::string responseLabel,
                                                                        std::string cancelText, Delivery deliver,
                                                                        std::function<void()> cancelled) {
    return query.observe(
        type,
        [responseLabel = std::move(responseLabel), deliver = std::move(deliver)](
            const platform::cloud::DataSnapshot& snapshot, const auto&) {
            // The block owns copies of everything it uses, since it runs after this callback may
            // have returned. The label and deliver are copied, not moved, because the observer can
            // fire again. A snapshot without a key is delivered with an empty one.
            deliveryQueue().async([responseLabel, deliver, key = snapshot.key().value_or(""), value = snapshot.value()] {
                MyTD_Utils::logCurrentMethod(responseLabel);
                // The label is logged even for a null value, so a removal still leaves a trace.
                if (!value.is_null()) deliver(key, value);
            });
        },
        [cancelText = std::move(cancelText), cancelled = std::move(cancelled)](const platform::Error& error) {
            platform::systemLog(cancelText + error.description);
            if (cancelled) cancelled();
        });
}

}  // namespace tandivo
