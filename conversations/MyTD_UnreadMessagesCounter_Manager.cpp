#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

void MyTD_UnreadMessagesCounter_Manager::initialize() {
    MyTD_Utils::logCurrentMethod("MyTD_UnreadMessagesCounter_Manager:initialize");
}

}  // namespace tandivo
