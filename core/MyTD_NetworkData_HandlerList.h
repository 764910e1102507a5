#pragma once
// One cloud manager's ordered list of recorded listeners, with at most one entry per address and type, found
// by address and type at once however many a member follows. Owned by its cloud manager; any thread may use it. The lock is a leaf: it is held only while the entries
// are touched, never while a listener is attached or detached, so callers may hold their own lock.
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/MyTD_NetworkData_Handler.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_NetworkData_HandlerList {
public:
    MyTD_NetworkData_HandlerList();
    MyTD_NetworkData_HandlerList(const MyTD_NetworkData_HandlerList&) = delete;
    MyTD_NetworkData_HandlerList& operator=(const MyTD_NetworkData_HandlerList&) = delete;

    // The first entry of that address and type, or none.
    std::optional<MyTD_NetworkData_Handler> find(std::string_view path, std::string_view type) const;
    // Appends entry unless its address and type are already recorded. Answers the entry now in the list
    // and whether it is the given one; the test and the append are one step, so two threads recording
    // the same location keep one entry.
    std::pair<MyTD_NetworkData_Handler, bool> insert(MyTD_NetworkData_Handler entry);
    // Removes and answers the entry of that address and type, or none.
    std::optional<MyTD_NetworkData_Handler> take(std::string_view path, std::string_view type);
    // Empties the list and answers what it held, in order.
    std::vector<MyTD_NetworkData_Handler> takeAll();

    // A copy of the entries, in order.
    std::vector<MyTD_NetworkData_Handler> entries() const;
    size_t size() const;
    bool empty() const { return size() == 0; }

private:
    using Entries = std::list<MyTD_NetworkData_Handler>;
    static std::string keyOf(std::string_view path, std::string_view type);

    mutable platform::RankedMutex mutex_;
    Entries entries_;                                             // guarded by mutex_, in the order recorded
    std::unordered_map<std::string, Entries::iterator> byKey_;  // guarded by mutex_
};

}  // namespace tandivo
