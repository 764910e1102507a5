#include "core/MyTD_NetworkData_HandlerList.h"

#include <algorithm>
#include <mutex>

#include "platform/runtime/lock_ranks.h"

namespace tandivo {

MyTD_NetworkData_HandlerList::MyTD_NetworkData_HandlerList()
    : mutex_(platform::lock_rank::kLeaf, "MyTD_NetworkData_HandlerList") {}

MyTD_NetworkData_HandlerList::Entries::const_iterator MyTD_NetworkData_HandlerList::findLocked(
    std::string_view path, std::string_view type) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const MyTD_NetworkData_Handler& entry) { return entry.isFor(path, type); });
}

std::optional<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::find(std::string_view path,
                                                                          std::string_view type) const {
    std::lock_guard lock(mutex_);
    const auto found = findLocked(path, type);
    if (found == entries_.end()) return std::nullopt;
    return *found;
}

std::pair<MyTD_NetworkData_Handler, bool> MyTD_NetworkData_HandlerList::insert(MyTD_NetworkData_Handler entry) {
    std::lock_guard lock(mutex_);
    const auto found = findLocked(entry.absolutePath, entry.handlerType);
    if (found != entries_.end()) return {*found, false};
    entries_.push_back(entry);
    return {std::move(entry), true};
}

std::optional<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::take(std::string_view path,
                                                                          std::string_view type) {
    std::lock_guard lock(mutex_);
    const auto found = findLocked(path, type);
    if (found == entries_.end()) return std::nullopt;
    MyTD_NetworkData_Handler entry = *found;
    entries_.erase(found);
    return entry;
}

std::vector<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::takeAll() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries_, {});
}

std::vector<MyTD_NetworkData_Handler> MyTD_NetworkData_HandlerList::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

size_t MyTD_NetworkData_HandlerList::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace tandivo
