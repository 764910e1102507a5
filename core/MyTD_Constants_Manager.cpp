/*
 * Joins the application to both sides of the constants: starting goes to the cloud manager,
 * reading goes to the local table, and each is looked up through MyTandivo at every call, so an
 * absent manager means no start or no constant.
 */
#include "core/MyTD_Constants_Manager.h"

#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_NetworkManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

void MyTD_Constants_Manager::initializeConstants() {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_Manager:initializeConstants");
    if (auto cloud = MyTandivo::networkManager().constantsNetworkManager()) cloud->synchConstants();
}

std::optional<MyTD_Constant> MyTD_Constants_Manager::getConstant(const std::string& constantId) {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_Manager:getConstant");
    const auto table = MyTandivo::dbManager().constantsDBManager();
    if (!table) return std::nullopt;
    return table->getConstantsById(constantId);
}

std::string MyTD_Constants_Manager::getArchitectureMode() {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_Manager:getArchitectureMode");
    const auto constant = getConstant(ARCHITECTURE_MODE);
    // Only an absent table or row gives the default: a stored empty value comes back as "", not as
    // "TABBAR".
    return constant ? constant->details.value : ARCHITECTURE_MODE_DEFAULT;
}

}  // namespace tandivo
