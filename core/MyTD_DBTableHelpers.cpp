/*
 * Shared steps for reading and writing table rows through the core data manager. Reads go through
 * fetchEntitiesOfType, where a failed fetch is treated like one without rows, so callers see an
 * empty answer rather than an error. Column writes go through MyTD_DBColumnWriter, which logs a
 * refused value and carries on. Of the row helpers only MyTD_DBFillAddedColumn saves by itself; a
 * row from MyTD_DBKeyedRow is left for its caller to fill and save.
 */
#include "core/MyTD_DBTableHelpers.h"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_RecordJson.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"

namespace tandivo {

void MyTD_DBColumnWriter::operator()(platform::store::Object& row, const char* column,
                                     platform::store::Value value) const {
    if (auto error = row.set(column, std::move(value))) {
        platform::systemLog(std::string(context_) + " " + column + ": " + error->description);
    }
}

nlohmann::json MyTD_DBJsonColumnReader::parse(const std::string& text, const char* column) const {
    nlohmann::json parsed = MyTD_RecordJson::parse(text);
    // Null is how a failed parse shows here. It is still returned, so the reader's part is filled
    // from null instead of keeping what it held.
    if (parsed.is_null()) platform::systemLog(std::string(context_) + " " + column + ": not JSON");
    return parsed;
}

std::vector<std::string> MyTD_DBColumnTexts(const std::string& entityName, const platform::store::Predicate& predicate,
                                            const char* column) {
    std::vector<std::string> texts;
    const auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(entityName, predicate);
    for (const platform::store::Object& row : rows.value_or(std::vector<platform::store::Object>{})) {
        // The result can be shorter than the fetched rows, so a position in it says nothing about
        // the row it came from.
        if (auto text = row.text(column)) texts.push_back(std::move(*text));
    }
    return texts;
}

void MyTD_DBFillAddedColumn(const std::string& entityName, const platform::store::Predicate& predicate,
                            const char* column, const MyTD_DBColumnWriter& put,
                            const std::function<platform::store::Value(const platform::store::Object&)>& value,
                            const char* orderColumn) {
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    // The null test on the column is what makes a repeated call cheap: rows already filled no
    // longer match, and with none left the function returns before the save.
    const auto withoutValue = predicate && platform::store::Predicate::equal(column, platform::store::Value());
    const auto older = orderColumn ? coreData.fetchEntitiesOfType(entityName, withoutValue, 0, orderColumn, true)
                                   : coreData.fetchEntitiesOfType(entityName, withoutValue);
    if (!older || older->empty()) return;
    // One save follows the whole loop. A row whose value was refused stays without one and is
    // picked up again by the next call.
    for (platform::store::Object row : *older) put(row, column, value(row));
    coreData.saveWithCompletion([] {});
}

std::optional<std::string> MyTD_DBSaveOwner(std::string_view classPrefix, const std::string& identifier,
                                            std::string_view what) {
    if (MyTD_Utils::isStringEmptyOrNull(identifier)) {
        platform::systemLog(std::string(classPrefix) + "save refused " + std::string(what) + " without identifier");
        return std::nullopt;
    }
    auto owner = MyTandivo::dbManager().loggedUserId();
    if (!owner) platform::systemLog(std::string(classPrefix) + "save stored nothing: nobody is logged in");
    return owner;
}

std::optional<platform::store::Object> MyTD_DBKeyedRow::find(const std::string& entityName, const Key& key) {
    // Starts without a condition, so the first key column becomes the predicate and each further
    // one is joined with "and": {a: 1, b: 2} gives a = 1 and b = 2. An empty key would fetch with
    // no condition.
    std::optional<platform::store::Predicate> matches;
    for (const auto& [column, value] : key) {
        auto equal = platform::store::Predicate::equal(column, value);
        matches = matches ? std::move(*matches) && std::move(equal) : std::move(equal);
    }
    auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(entityName, matches, 1);
    if (!rows || rows->empty()) return std::nullopt;
    return rows->front();
}

std::optional<platform::store::Object> MyTD_DBKeyedRow::findOrCreate(const std::string& entityName, const Key& key,
                                                                     const MyTD_DBColumnWriter& put) {
    if (auto row = find(entityName, key)) return row;
    auto row = MyTandivo::coreDataManager().createEntity(entityName);
    if (!row) return std::nullopt;
    // The new row must carry its key, or the next find with the same key would miss it.
    for (const auto& [column, value] : key) put(*row, column, value);
    return row;
}

}  // namespace tandivo
