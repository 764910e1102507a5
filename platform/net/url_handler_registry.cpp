/*
 * Keeps handlers by address prefix and loopback ports by number, in one State behind one mutex.
 * Registering returns a Subscription that refers to State weakly and takes out just its own entry,
 * so it may outlive the registry. Lookups hold the lock only while they search and copy the
 * result.
 */
#include "platform/net/url_handler_registry.h"

#include <mutex>
#include <set>

namespace platform::net {

struct UrlHandlerRegistry::State {
    struct Entry {
        std::string prefix;
        UrlHandler handler;
    };
    mutable std::mutex mutex;
    std::map<int, Entry> handlers;  // by registration number, so later registrations come last
    // A multiset, so a port registered twice stays known until both registrations are undone.
    std::multiset<int> loopbackPorts;
    int nextId = 0;
};

namespace {

bool servesAddress(const std::string& prefix, const std::string& url) {
    if (url.compare(0, prefix.size(), prefix) != 0) return false;
    if (url.size() == prefix.size() || (!prefix.empty() && prefix.back() == '/')) return true;
    const char next = url[prefix.size()];
    return next == '/' || next == '?' || next == '#';
}

// A registration token that undoes itself, under the lock, on the registry's state if that still exists.
template <class State>
Subscription undoing(const std::shared_ptr<State>& state, std::function<void(State&)> undo) {
    return Subscription([weak = std::weak_ptr<State>(state), undo = std::move(undo)] {
        if (auto alive = weak.lock()) {
            std::lock_guard lock(alive->mutex);
            undo(*alive);
        }
    });
}

}  // namespace

UrlHandlerRegistry::UrlHandlerRegistry(World&) : state_(std::make_shared<State>()) {}

Subscription UrlHandlerRegistry::registerHandler(std::string prefix, UrlHandler handler) {
    std::lock_guard lock(state_->mutex);
    const int id = state_->nextId++;
    state_->handlers.emplace(id, State::Entry{std::move(prefix), std::move(handler)});
    return undoing<State>(state_, [id](State& state) { state.handlers.erase(id); });
}

std::optional<UrlHandler> UrlHandlerRegistry::handlerFor(const std::string& url) const {
    std::lock_guard lock(state_->mutex);
    const State::Entry* best = nullptr;
    for (const auto& [id, entry] : state_->handlers) {
        // The longest prefix wins; >= gives a tie to the later registration, because the map runs
        // in rising id order.
        if (servesAddress(entry.prefix, url) && (!best || entry.prefix.size() >= best->prefix.size())) best = &entry;
    }
    if (!best) return std::nullopt;
    // Returned as a copy, since best points into the map and an undo may erase that entry once the
    // lock is released.
    return best->handler;
}

Subscription UrlHandlerRegistry::registerLoopbackPort(int port) {
    std::lock_guard lock(state_->mutex);
    state_->loopbackPorts.insert(port);
    return undoing<State>(state_, [port](State& state) {
        // Erasing by iterator removes one occurrence; erasing by value would drop every
        // registration of the port.
        if (auto it = state.loopbackPorts.find(port); it != state.loopbackPorts.end()) state.loopbackPorts.erase(it);
    });
}

bool UrlHandlerRegistry::isLoopbackService(const UrlAddress& address) const {
    // Compared as text without any name lookup, so "localhost" does not count.
    if (address.scheme != "http" || address.host != "127.0.0.1") return false;
    std::lock_guard lock(state_->mutex);
    return state_->loopbackPorts.contains(address.port);
}

}  // namespace platform::net
