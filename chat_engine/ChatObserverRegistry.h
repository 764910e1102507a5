#pragma once
// The callbacks a handler's screens register per event number, and the calls that tell them about an event.
// Owned by one handler (conversation, conversation list, connection status) and used on its Device's main
// queue; only the handle counter is atomic. Handles count up from the owner's start value, so they are never
// 0 (screens keep 0 for "observing nothing") and never given twice.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace tandivo::chat {

template <class Object>
class ChatObserverRegistry {
public:
    using Callback = std::function<void(const Object& object)>;
    using Handle = uint64_t;

    // The first handle given is start + 1.
    explicit ChatObserverRegistry(int64_t start = 0) : lastHandle_(start) {}

    Handle observeEvent(int event, Callback callback) {
        const Handle handle = static_cast<Handle>(lastHandle_.fetch_add(1, std::memory_order_seq_cst) + 1);
        observers_[event][handle] = std::move(callback);
        return handle;
    }

    // A handle given for another event, never given or already removed changes nothing.
    void removeObserverWithHandle(Handle handle) {
        for (auto& [event, callbacks] : observers_) callbacks.erase(handle);
    }

    void removeAllObservers() {
        for (auto& [event, callbacks] : observers_) callbacks.clear();
    }

    // Calls the callbacks registered for event when the notification starts, one after the other. A callback
    // may add or remove observers (its own included): one removed meanwhile is not called any more, one added
    // meanwhile waits for the next notification.
    void notifyEvent(int event, const Object& object) {
        const auto found = observers_.find(event);
        if (found == observers_.end()) return;
        std::vector<Handle> handles;
        handles.reserve(found->second.size());
        for (const auto& entry : found->second) handles.push_back(entry.first);
        for (const Handle handle : handles) {
            const auto callbacks = observers_.find(event);
            if (callbacks == observers_.end()) return;
            const auto callback = callbacks->second.find(handle);
            if (callback == callbacks->second.end()) continue;
            // A copy: the callback may remove itself, which would destroy the function while it runs.
            const Callback call = callback->second;
            call(object);
        }
    }

private:
    std::atomic<int64_t> lastHandle_;
    std::map<int, std::map<Handle, Callback>> observers_;
};

}  // namespace tandivo::chat
