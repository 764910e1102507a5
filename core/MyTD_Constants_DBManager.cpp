/*
 * Keeps remote constants in the local store, one row per identifier with the details as JSON text.
 * An incoming node is merged over the stored constant, completed with its identifier and written
 * back; reads take the reverse way from row to record. The public steps call each other while
 * holding the shared database lock, so that lock has to allow repeated locking by one thread.
 */
#include "core/MyTD_Constants_DBManager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/DB_Constants.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"

namespace tandivo {

std::optional<platform::store::Object> MyTD_Constants_DBManager::getDBConstantsById(const std::string& constantId) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
        DB_Constants::kEntityName, platform::store::Predicate::equal(DB_Constants::constantId, constantId), 1);
    // A failed fetch and an empty result look the same to the caller: no row.
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

std::optional<MyTD_Constant> MyTD_Constants_DBManager::getConstantsById(const std::string& constantId) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    auto row = getDBConstantsById(constantId);
    if (!row) return std::nullopt;
    return constantFromDB(*row);
}

MyTD_Constant MyTD_Constants_DBManager::constantFromDB(const platform::store::Object& row) {
    MyTD_Constant constant;
    // A row with missing or empty JSON gives a default constant, whose identifier is empty even
    // though the row has one.
    const auto json = row.text(DB_Constants::json_details);
    if (json && !json->empty()) constant.details.setFromJson(*json);
    return constant;
}

MyTD_Constant MyTD_Constants_DBManager::insertUpdateConstant(const std::string& constantId, const nlohmann::json& node) {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_DBManager:insertUpdateConstant");
    // Held across reading, merging and saving, so that another writer using the same lock cannot
    // slip in between and have its change overwritten.
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    // An unknown identifier starts from a default constant, so the same path serves insert and
    // update.
    MyTD_Constant constant = getConstantsById(constantId).value_or(MyTD_Constant{});
    constant.setFromDictionary(node);
    // The details' merge resets them, so a node without its own identifier would come out as "".
    if (constant.details.constantId.empty()) constant.details.constantId = constantId;
    save(constant);
    // The merged constant is returned whether or not save could store it; save reports its
    // failures only to the log.
    return constant;
}

void MyTD_Constants_DBManager::save(const MyTD_Constant& constant) {
    MyTD_Utils::logCurrentMethod("MyTD_Constants_DBManager:save");
    const std::string& constantId = constant.details.constantId;
    // The identifier is the key rows are found by, so a row without one could not be told apart
    // later.
    if (constantId.empty()) {
        platform::systemLog("MyTD_Constants_DBManager:save refused a constant without identifier");
        return;
    }
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    auto& coreData = MyTandivo::coreDataManager();
    auto row = getDBConstantsById(constantId);
    if (!row) {
        row = coreData.createEntity(DB_Constants::kEntityName);
        if (!row) return;
        // Set only on a new row; an existing one was found by this very identifier.
        if (auto error = row->set(DB_Constants::constantId, constantId)) {
            platform::systemLog("MyTD_Constants_DBManager:save " + error->text());
            return;
        }
    }
    if (auto error = row->set(DB_Constants::json_details, constant.details.getJson(DATA_FOR_DATABASE))) {
        platform::systemLog("MyTD_Constants_DBManager:save " + error->text());
        return;
    }
    coreData.saveWithCompletion({});
}

}  // namespace tandivo
