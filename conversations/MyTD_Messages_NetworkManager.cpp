#include "conversations/MyTD_Messages_NetworkManager.h"

#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"

namespace tandivo {

std::optional<MyTD_NetworkData_Handler> MyTD_Messages_NetworkManager::getHandlerForPath(std::string_view path,
                                                                                       std::string_view type,
                                                                                       bool onMessages) {
    return MyTandivo::networkManager().getHandlerFromList(list(onMessages), path, type);
}

MyTD_NetworkData_Handler MyTD_Messages_NetworkManager::addHandler(platform::cloud::ObserverHandle handle,
                                                                  const platform::cloud::DatabaseReference& ref,
                                                                  std::string_view type, bool onMessages) {
    return MyTandivo::networkManager().addHandlerToList(list(onMessages), handle, ref, type);
}

void MyTD_Messages_NetworkManager::removeHandlerForPath(std::string_view path, bool onMessages) {
    MyTandivo::networkManager().removeHandlerFromList(list(onMessages), path);
}

void MyTD_Messages_NetworkManager::removeHandlerForPath(std::string_view path, std::string_view type,
                                                        bool onMessages) {
    MyTandivo::networkManager().removeHandlerFromList(list(onMessages), path, type);
}

void MyTD_Messages_NetworkManager::removeAllHandlersOnMessages(bool onMessages) {
    MyTandivo::networkManager().removeAllHandlers(list(onMessages));
}

}  // namespace tandivo
