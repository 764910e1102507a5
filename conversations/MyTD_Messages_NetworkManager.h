#pragma once
// The messages' cloud manager: the per-conversation message listeners (recorded in _handlers) and the
// per-message recipient listeners (recorded in _handlers_messages), which its domain attaches once each.
// Created by the cloud core (MyTandivo networkManager messagesNetworkManager); any thread may call it.
// Every operation with an onMessages flag works on _handlers_messages when it is set, else on _handlers.
#include <optional>
#include <string>
#include <string_view>

#include "core/MyTD_NetworkData_Handler.h"
#include "core/MyTD_NetworkData_HandlerList.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_Messages_NetworkManager {
public:
    MyTD_Messages_NetworkManager() = default;
    MyTD_Messages_NetworkManager(const MyTD_Messages_NetworkManager&) = delete;
    MyTD_Messages_NetworkManager& operator=(const MyTD_Messages_NetworkManager&) = delete;

    // The thin wrappers of the cloud core's registry (MyTD_CloudManager_Base), on the list the flag picks.
    std::optional<MyTD_NetworkData_Handler> getHandlerForPath(std::string_view path, std::string_view type,
                                                              bool onMessages);
    MyTD_NetworkData_Handler addHandler(platform::cloud::ObserverHandle handle,
                                        const platform::cloud::DatabaseReference& ref, std::string_view type,
                                        bool onMessages);
    void removeHandlerForPath(std::string_view path, bool onMessages);
    void removeHandlerForPath(std::string_view path, std::string_view type, bool onMessages);
    void removeAllHandlersOnMessages(bool onMessages);

    const MyTD_NetworkData_HandlerList& handlers(bool onMessages) const {
        return onMessages ? _handlers_messages : _handlers;
    }

private:
    MyTD_NetworkData_HandlerList& list(bool onMessages) { return onMessages ? _handlers_messages : _handlers; }

    MyTD_NetworkData_HandlerList _handlers;
    MyTD_NetworkData_HandlerList _handlers_messages;
    // Serialises attaching and detaching listeners and the building of the older-page query.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Messages_NetworkManager._synchObject"};
};

}  // namespace tandivo
