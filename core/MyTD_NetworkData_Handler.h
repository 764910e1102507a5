#pragma once
// One recorded cloud listener: the location it listens to (by absolute address and by plain reference),
// the kind of listener and the handle the database returned, so that it can be found and detached later.
// A value record kept in a cloud manager's MyTD_NetworkData_HandlerList; safe to copy to any thread.
#include <string>
#include <string_view>

#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"

namespace tandivo {

// Handler types, compared as exact texts. Value and child-changed listeners are recorded as UPDATE,
// child-added listeners as ADDED; nothing is recorded as REMOVE, which only a removal by location sweeps.
// Views rather than character pointers, so that a type never converts to the bool of an onMessages flag.
inline constexpr std::string_view MyTD_HANDLER_TYPE_ADDED = "MyTD_HANDLER_TYPE_ADDED";
inline constexpr std::string_view MyTD_HANDLER_TYPE_UPDATE = "MyTD_HANDLER_TYPE_UPDATE";
inline constexpr std::string_view MyTD_HANDLER_TYPE_REMOVE = "MyTD_HANDLER_TYPE_REMOVE";

struct MyTD_NetworkData_Handler {
    std::string handlerType;
    // The reference's absolute address: the database's address followed by the location's path.
    std::string absolutePath;
    // The plain reference of the location (never the query the listener was attached through).
    platform::cloud::DatabaseReference refPath;
    platform::cloud::ObserverHandle handler = 0;

    // Whether this entry records the listener of that address and type.
    bool isFor(std::string_view path, std::string_view type) const;
};

}  // namespace tandivo
