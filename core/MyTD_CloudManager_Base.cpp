/*
 * Binds the manager's own handler list to the shared network manager, which does the lookup,
 * recording and detaching. Each call fetches that network manager anew and passes the list by
 * name, so this class keeps no state besides the list and adds no locking of its own.
 */
#include "core/MyTD_CloudManager_Base.h"

#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"

namespace tandivo {

std::optional<MyTD_NetworkData_Handler> MyTD_CloudManager_Base::getHandlerForPath(std::string_view path,
                                                                                 std::string_view type) {
    return MyTandivo::networkManager().getHandlerFromList(_handlers, path, type);
}

MyTD_NetworkData_Handler MyTD_CloudManager_Base::addHandler(platform::cloud::ObserverHandle handle,
                                                            const platform::cloud::DatabaseReference& ref,
                                                            std::string_view type) {
    return MyTandivo::networkManager().addHandlerToList(_handlers, handle, ref, type);
}

void MyTD_CloudManager_Base::removeHandlerForPath(std::string_view path) {
    MyTandivo::networkManager().removeHandlerFromList(_handlers, path);
}

void MyTD_CloudManager_Base::removeHandlerForPath(std::string_view path, std::string_view type) {
    // Narrower than the overload without a type: listeners of other types at the same path are
    // left to the registry's list.
    MyTandivo::networkManager().removeHandlerFromList(_handlers, path, type);
}

void MyTD_CloudManager_Base::removeAllHandlers() {
    MyTandivo::networkManager().removeAllHandlers(_handlers);
}

}  // namespace tandivo
