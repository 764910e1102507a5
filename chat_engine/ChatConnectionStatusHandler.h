#pragma once
// Follows the database client's own connection flag and tells the screens that observe it: event 0 when
// the Device is connected, event 1 when it is not. Owned by ChatManager for the session (made and connected
// when the engine starts for a user, disposed with it); used on the Device's main queue.
#include <cstdint>
#include <functional>
#include <optional>

#include "chat_engine/ChatObserverRegistry.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"

namespace tandivo::chat {

class ChatConnectionStatusHandler {
public:
    static constexpr int kEventConnected = 0;
    static constexpr int kEventDisconnected = 1;
    using Callback = std::function<void()>;
    using StatusCompletion = std::function<void(bool connected, const platform::OptionalError& error)>;

    // Attaches the one listener on the connection flag (a repeated call attaches nothing more).
    ChatConnectionStatusHandler() = default;
    // Detaches its listener, so a handler dropped without dispose hears nothing more.
    ~ChatConnectionStatusHandler();
    ChatConnectionStatusHandler(const ChatConnectionStatusHandler&) = delete;
    ChatConnectionStatusHandler& operator=(const ChatConnectionStatusHandler&) = delete;

    void connect();
    // One read of the flag: (flag, nothing), or (false, error) when the read is refused.
    void isStatusConnectedWithCompletionBlock(StatusCompletion completion) const;

    uint64_t observeEvent(int event, Callback callback);
    void removeObserverWithHandle(uint64_t handle);
    void removeAllObservers();
    void notifyEvent(int event);

    // Detaches the listener and forgets every observer.
    void dispose();

private:
    struct NoObject {};
    platform::cloud::DatabaseReference connectedReference() const;
    void detach();

    std::optional<platform::cloud::DatabaseReference> connectedRef_;
    uint64_t connectedRefHandle_ = 0;
    ChatObserverRegistry<NoObject> eventObservers_;
};

}  // namespace tandivo::chat
