#pragma once
// What every cloud manager with a listener list shares: its list (_handlers) and the thin wrappers that
// hand that list to the cloud core's registry (MyTD_NetworkManager). A manager records each listener it
// attaches here, once per address and type; the log-out sweep empties the list. Owned by the cloud core;
// any thread may call the wrappers, which run on the caller's thread with the caller's Device current.
#include <optional>
#include <string>

#include "core/MyTD_NetworkData_Handler.h"
#include "core/MyTD_NetworkData_HandlerList.h"
#include "platform/cloud/database/query.h"
#include "platform/cloud/database/reference.h"

namespace tandivo {

class MyTD_CloudManager_Base {
public:
    MyTD_CloudManager_Base() = default;
    MyTD_CloudManager_Base(const MyTD_CloudManager_Base&) = delete;
    MyTD_CloudManager_Base& operator=(const MyTD_CloudManager_Base&) = delete;

    // The recorded listener of that absolute address and type, or none.
    std::optional<MyTD_NetworkData_Handler> getHandlerForPath(std::string_view path, std::string_view type);
    // Records handle, attached on ref (the location's plain reference) as type. When that address and type
    // are already recorded, the recorded entry stays and the new listener is detached at once.
    MyTD_NetworkData_Handler addHandler(platform::cloud::ObserverHandle handle,
                                        const platform::cloud::DatabaseReference& ref, std::string_view type);
    // Detaches and forgets every type recorded for the address.
    void removeHandlerForPath(std::string_view path);
    // Detaches and forgets the listener of that address and type, if recorded.
    void removeHandlerForPath(std::string_view path, std::string_view type);
    // Detaches every recorded listener and empties the list.
    void removeAllHandlers();

    const MyTD_NetworkData_HandlerList& handlers() const { return _handlers; }

protected:
    ~MyTD_CloudManager_Base() = default;

    MyTD_NetworkData_HandlerList _handlers;
};

}  // namespace tandivo
