/*
 * Looks everything up afresh on each call and keeps no state of its own; loggedManager
 * dereferences the data manager's pointer, so that manager must exist before the call.
 */
#include "core/MyTD_ManagerHelpers.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

void MyTD_MethodLog::operator()(std::string_view method) const {
    MyTD_Utils::logCurrentMethod(std::string(classPrefix_) + std::string(method));
}

std::optional<std::string> loggedUserId() { return MyTandivo::dataManager().getUserLoggedId(); }

MyTD_User_Logged_Manager& loggedManager() { return *MyTandivo::dataManager().userLoggedManager(); }

platform::Error genericError() { return MyTD_Utils::createGenericErrorWithCode(0); }

}  // namespace tandivo
