/*
 * Turns the database's connection flag into connected and disconnected events for registered
 * observers. One lasting listener, attached by connect, feeds every change through notifyEvent to
 * the registry, while the one-time read goes to the database by itself and touches neither
 * listener nor observers. The stored reference and handle belong together: detaching needs both,
 * and a handle of zero means that nothing is attached.
 */
#include "chat_engine/ChatConnectionStatusHandler.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatTrace.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

constexpr const char* kConnectedPath = ".info/connected";

// A value that is not a boolean, null included, counts as not connected; the type check comes
// first because get<bool> throws on other JSON types.
bool flagOf(const platform::cloud::DataSnapshot& snapshot) {
    const auto value = snapshot.value();
    return value.is_boolean() && value.get<bool>();
}

}  // namespace

// Falls back to a fresh reference, so the one-time read also works before connect and after
// dispose.
platform::cloud::DatabaseReference ChatConnectionStatusHandler::connectedReference() const {
    return connectedRef_ ? *connectedRef_
                         : platform::cloud::Database::of(platform::Device::current()).reference(kConnectedPath);
}

void ChatConnectionStatusHandler::connect() {
    platform::assertMainQueue("ChatConnectionStatusHandler::connect");
    chatTrace("Connection status.");
    connectedRef_ = platform::cloud::Database::of(platform::Device::current()).reference(kConnectedPath);
    // A second listener would notify observers twice for each change and overwrite the handle
    // needed to remove the first.
    if (connectedRefHandle_ != 0) return;
    // The closure holds a bare this, so the listener has to be removed before the handler goes
    // away; the destructor sees to that through detach.
    connectedRefHandle_ = connectedRef_->observe(
        platform::cloud::DatabaseEventType::Value,
        [this](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
            const bool connected = flagOf(snapshot);
            chatTrace(platform::format("snapshot %@ - %@", {snapshot.value().dump(), std::to_string(connected ? 1 : 0)}));
            chatTrace(connected ? ".connected." : ".not connected.");
            notifyEvent(connected ? kEventConnected : kEventDisconnected);
        });
}

void ChatConnectionStatusHandler::isStatusConnectedWithCompletionBlock(StatusCompletion completion) const {
    connectedReference().observeSingle(
        platform::cloud::DatabaseEventType::Value,
        [completion](const platform::cloud::DataSnapshot& snapshot, const std::optional<std::string>&) {
            completion(flagOf(snapshot), std::nullopt);
        },
        [completion](const platform::Error& error) {
            platform::systemLog(error.description);
            completion(false, error);
        });
}

uint64_t ChatConnectionStatusHandler::observeEvent(int event, Callback callback) {
    // The registry passes an object with each event; these events carry none, so an empty one is
    // dropped here.
    return eventObservers_.observeEvent(event, [callback = std::move(callback)](const NoObject&) { callback(); });
}

void ChatConnectionStatusHandler::removeObserverWithHandle(uint64_t handle) { eventObservers_.removeObserverWithHandle(handle); }

void ChatConnectionStatusHandler::removeAllObservers() { eventObservers_.removeAllObservers(); }

void ChatConnectionStatusHandler::notifyEvent(int event) { eventObservers_.notifyEvent(event, NoObject{}); }

ChatConnectionStatusHandler::~ChatConnectionStatusHandler() { detach(); }

// Only its own listener: the presence handler listens on the same flag.
void ChatConnectionStatusHandler::detach() {
    if (connectedRef_ && connectedRefHandle_ != 0) connectedRef_->removeObserver(connectedRefHandle_);
    // Zeroing the handle makes a repeated detach harmless, as when the destructor follows dispose,
    // and lets a later connect attach again.
    connectedRefHandle_ = 0;
}

void ChatConnectionStatusHandler::dispose() {
    platform::assertMainQueue("ChatConnectionStatusHandler::dispose");
    // Must come before the reference is reset: without it detach would skip the removal yet still
    // clear the handle, leaving the listener attached.
    detach();
    removeAllObservers();
    connectedRef_.reset();
}

}  // namespace tandivo::chat
