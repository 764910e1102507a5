#pragma once
// The remote constants' table in the local store: one DB_Constants row per constant identifier, shared by
// every user of the Device (no owner column), so it answers also before anyone signs in. Made by the DB
// manager (MyTandivo dbManager constantsDBManager); any thread may call it with its Device current: every
// operation runs under the store lock.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/MyTD_Constant.h"
#include "platform/store/object.h"

namespace tandivo {

class MyTD_Constants_DBManager {
public:
    MyTD_Constants_DBManager() = default;
    MyTD_Constants_DBManager(const MyTD_Constants_DBManager&) = delete;
    MyTD_Constants_DBManager& operator=(const MyTD_Constants_DBManager&) = delete;

    // The row of that identifier, or none.
    std::optional<platform::store::Object> getDBConstantsById(const std::string& constantId);
    // The stored constant of that identifier, or none.
    std::optional<MyTD_Constant> getConstantsById(const std::string& constantId);
    // A new record whose details come from the row's JSON text (defaults when it is empty or damaged). The
    // identifier is the one inside that text, not the row's key column.
    MyTD_Constant constantFromDB(const platform::store::Object& row);

    // Merges one node of the cloud's constants node (its key, its value) into the stored record, or a new
    // one, and saves it. A node whose details carry no identifier of their own is kept under its node key,
    // so it never lands on (and overwrites) a shared "" row. Answers the record as saved.
    MyTD_Constant insertUpdateConstant(const std::string& constantId, const nlohmann::json& node);

    // Writes the record's row, keyed by its details' identifier, and saves the store. A record without an
    // identifier is not written (log line only).
    void save(const MyTD_Constant& constant);
};

}  // namespace tandivo
