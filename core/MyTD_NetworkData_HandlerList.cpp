/*
 * Keeps listener records in a list for their order and in a hash map of list iterators for lookup.
 * The two change together under one lock, so an iterator in the map points at a live element.
 * Taking an entry only hands it back: the caller detaches the listener afterwards, outside the
 * lock.
 */
#include "core/MyTD_NetworkData_HandlerList.h"

#include <iterator>
#include <mutex>

#include "platform/runtime/lock_ranks.h"

namespace tandivo {

MyTD_NetworkData_HandlerList::MyTD_NetworkData_HandlerList()
    : mutex_(platform::lock_rank::kLeaf, "MyTD_NetworkData_HandlerList") {}

// Addresses and types hold no NUL, so the key names one pair.
std::string MyTD_NetworkData_HandlerList::keyOf(std::string_view path, std::string_view type) {
    // The separator keeps pairs apart: without it "ab" with "c" and "a" with "bc" would both give
    // "abc".
    std::string key;
    key.reserve(path.size() + 1 + type.size());
    key.append(path).push_back('\0');
    key.append(type);
    return key;
}

std::optional<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::find(std::string_view path,
                                                                          std::string_view type) const {
    const std::string key = keyOf(path, type);
    std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return std::nullopt;
    return *found->second;
}

std::pair<MyTD_NetworkData_Handler, bool> MyTD_NetworkData_HandlerList::insert(MyTD_NetworkData_Handler entry) {
    std::string key = keyOf(entry.absolutePath, entry.handlerType);
    std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found != byKey_.end()) return {*found->second, false};
    // The entry is copied into the list because the next line still moves it out as the answer.
    // List iterators survive later insertions and the removal of other elements.
    byKey_.emplace(std::move(key), entries_.insert(entries_.end(), entry));
    return {std::move(entry), true};
}

std::optional<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::take(std::string_view path,
                                                                          std::string_view type) {
    const std::string key = keyOf(path, type);
    std::lock_guard lock(mutex_);
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) return std::nullopt;
    // The entry is moved out before its element goes, and the map's node goes last because it
    // holds the iterator used by the list's erase.
    MyTD_NetworkData_Handler entry = std::move(*found->second);
    entries_.erase(found->second);
    byKey_.erase(found);
    return entry;
}

std::vector<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<MyTD_NetworkData_Handler> taken(std::make_move_iterator(entries_.begin()),
                                                std::make_move_iterator(entries_.end()));
    // Both are emptied before the lock is released, or the map would keep dangling iterators.
    entries_.clear();
    byKey_.clear();
    return taken;
}

std::vector<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

size_t MyTD_NetworkData_HandlerList::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace tandivo
