/*
 * Stores section records as keyed rows and rebuilds them. The insertUpdate methods go through
 * update, which gives the shared merge helper a loader, a change to apply and save as the writer.
 * On the way out, sectionFromDB rebuilds a record from the two JSON columns, for the id lookup and
 * for the lists. Type and specialization are also kept as plain columns, copied from the details,
 * so that a list query can match rows without parsing JSON. Methods call one another while holding
 * the store lock, so it must be one that the same thread can take again.
 */
#include "posts/MyTD_Sections_DBManager.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DB_Sections.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBRecordMerge.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_RecordMode.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "platform/store/predicate.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Sections_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Sections_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Sections_DBManager:save"};

constexpr MyTD_DBJsonColumnReader fillFrom{"MyTD_Sections_DBManager:sectionFromDB"};

// Builds the one-column key that the lookups and save share, so a section is written to the same
// row it is read from.
MyTD_DBKeyedRow::Key keyOf(const std::string& sectionId) { return {{DB_Sections::sectionId, sectionId}}; }

// The rows matching on the list columns, in their index's order (specialization, then insertion), so that
// reading the range sorts nothing.
std::vector<Object> inIndexOrder(const Predicate& predicate) {
    // A fetch that gives no result becomes an empty list, so callers cannot tell it from a query
    // that matched nothing.
    return MyTandivo::coreDataManager()
        .fetchEntitiesOfType(DB_Sections::kEntityName, predicate, 0, DB_Sections::section_specialization, true)
        .value_or(std::vector<Object>{});
}

// The list predicates compare these two copies of details fields. Code that writes json_details
// must also call this, or a section whose type changed would still be listed under its former
// type.
void putListColumns(Object& row, const MyTD_Section_Details& details) {
    put(row, DB_Sections::section_type, details.section_type);
    put(row, DB_Sections::section_specialization, details.section_specialization);
}

}  // namespace

// Lookups -----------------------------------------------------------------------------------------------

std::optional<Object> MyTD_Sections_DBManager::getDBSectionById(const std::string& sectionId) {
    log("getDBSectionById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    return MyTD_DBKeyedRow::find(DB_Sections::kEntityName, keyOf(sectionId));
}

std::optional<MyTD_Section> MyTD_Sections_DBManager::getSectionById(const std::string& sectionId) {
    log("getSectionById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = MyTD_DBKeyedRow::find(DB_Sections::kEntityName, keyOf(sectionId));
    if (!row) return std::nullopt;
    return sectionFromDB(*row);
}

MyTD_Section MyTD_Sections_DBManager::sectionFromDB(const Object& row) {
    log("sectionFromDB");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    // The row's id column is not read: the record's id is the one inside the details JSON, so a
    // row without readable details yields a record without its id.
    MyTD_Section section;
    fillFrom(row, DB_Sections::json_details, section.details);
    fillFrom(row, DB_Sections::json_counters, section.counters);
    return section;
}

std::vector<MyTD_Section> MyTD_Sections_DBManager::getAllSectionsOfType(const std::string& sectionType) {
    log("getAllSectionsOfType");
    return listShown(sectionType, std::nullopt);
}

std::vector<MyTD_Section> MyTD_Sections_DBManager::getAllSectionsOfType(const std::string& sectionType,
                                                                        const std::string& specialization) {
    log("getAllSectionsOfType:andSpecialization");
    return listShown(sectionType, specialization);
}

std::vector<MyTD_Section> MyTD_Sections_DBManager::listShown(const std::string& sectionType,
                                                             const std::optional<std::string>& specialization) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    // Has to come before the query, because a row whose type column is still unset cannot match
    // the predicate below.
    fillListColumnsOfOlderRows();
    Predicate predicate = Predicate::equal(DB_Sections::section_type, sectionType);
    // An absent specialization leaves the list open to all of them, whereas an empty string is a
    // value to match and finds the rows whose column is empty.
    if (specialization) predicate = predicate && Predicate::equal(DB_Sections::section_specialization, *specialization);
    std::vector<MyTD_Section> shown;
    for (const Object& row : inIndexOrder(predicate)) {
        MyTD_Section section = sectionFromDB(row);
        // The status is in the details JSON and has no column here to query, so hidden rows are
        // fetched and parsed before they are dropped.
        if (section.details.isStatusAvailable()) shown.push_back(std::move(section));
    }
    // The id settles equal sequences, so lists never reshuffle.
    std::sort(shown.begin(), shown.end(), [](const MyTD_Section& a, const MyTD_Section& b) {
        // Sections (sequence 2, id b), (1, c) and (2, a) come out as c, a, b: the sequence decides
        // first, and the two with 2 fall back to the id.
        if (a.details.sequence != b.details.sequence) return a.details.sequence < b.details.sequence;
        return a.details.sectionId < b.details.sectionId;
    });
    return shown;
}

void MyTD_Sections_DBManager::fillListColumnsOfOlderRows() {
    // A row stored before the list columns were has none there (a row written since has them, empty or not):
    // filled once from its details, so that the lists find it.
    std::vector<Object> older = inIndexOrder(Predicate::equal(DB_Sections::section_type, platform::store::Value()));
    if (older.empty()) return;
    // Writes the two list columns and leaves the JSON as it is; the single save below covers the
    // whole batch.
    for (Object& row : older) putListColumns(row, sectionFromDB(row).details);
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

// Insert or update --------------------------------------------------------------------------------------

template <class Change>
MyTD_Section MyTD_Sections_DBManager::update(const std::string& sectionId, Change&& change) {
    // The id is handed over by reference so that the helper can set it on the record, since save
    // picks the row by the id inside the record.
    return MyTD_DBRecordMerge::run<MyTD_Section>(
        kClass, sectionId, [this](const std::string& id) { return getSectionById(id); },
        [](MyTD_Section& section) -> std::string& { return section.details.sectionId; },
        [this](const MyTD_Section& section) { save(section); }, std::forward<Change>(change));
}

template <class Part>
Part MyTD_Sections_DBManager::updatePart(const std::string& sectionId, Part MyTD_Section::*part,
                                         const nlohmann::json& dictionary) {
    // The member pointer selects the part and fixes the result type: with &MyTD_Section::counters,
    // Part is MyTD_Section_Counters, the change refills section.counters, and the details go back
    // to the row as they were loaded.
    const MyTD_Section stored =
        update(sectionId, [&](MyTD_Section& section) { (section.*part).setFromDictionary(dictionary); });
    return stored.*part;
}

MyTD_Section MyTD_Sections_DBManager::insertUpdateSection(const MyTD_Section& section) {
    log("insertUpdateSection");
    return insertUpdateSection(section.details.sectionId, section.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Section MyTD_Sections_DBManager::insertUpdateSection(const std::string& sectionId,
                                                          const nlohmann::json& dictionary) {
    log("insertUpdateSection:withDictionary");
    return update(sectionId, [&](MyTD_Section& section) { section.setFromDictionary(dictionary); });
}

MyTD_Section_Details MyTD_Sections_DBManager::insertUpdateSectionDetails(const MyTD_Section_Details& details) {
    log("insertUpdateSectionDetails");
    return insertUpdateSectionDetails(details.sectionId, details.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Section_Details MyTD_Sections_DBManager::insertUpdateSectionDetails(const std::string& sectionId,
                                                                         const nlohmann::json& dictionary) {
    log("insertUpdateSectionDetails:withDictionary");
    return updatePart(sectionId, &MyTD_Section::details, dictionary);
}

MyTD_Section_Counters MyTD_Sections_DBManager::insertUpdateSectionCounters(const MyTD_Section_Counters& counters,
                                                                           const std::string& sectionId) {
    log("insertUpdateSectionCounters:withSectionId");
    return insertUpdateSectionCounters(sectionId, counters.getDictionary(DATA_FOR_DATABASE));
}

MyTD_Section_Counters MyTD_Sections_DBManager::insertUpdateSectionCounters(const std::string& sectionId,
                                                                           const nlohmann::json& dictionary) {
    log("insertUpdateSectionCounters:withDictionary");
    return updatePart(sectionId, &MyTD_Section::counters, dictionary);
}

void MyTD_Sections_DBManager::save(const MyTD_Section& section) {
    log("save");
    const std::string& sectionId = section.details.sectionId;
    // Checked before the row lookup, since an empty key would otherwise make one shared row for
    // records without an id.
    if (MyTD_Utils::isStringEmptyOrNull(sectionId)) {
        platform::systemLog(std::string(kClass) + "save refused a section without identifier");
        return;
    }
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    auto row = MyTD_DBKeyedRow::findOrCreate(DB_Sections::kEntityName, keyOf(sectionId), put);
    if (!row) return;
    put(*row, DB_Sections::json_counters, section.counters.getJson(DATA_FOR_DATABASE));
    put(*row, DB_Sections::json_details, section.details.getJson(DATA_FOR_DATABASE));
    // Taken from the same details as the JSON above and set before the save, so that the list
    // columns and the JSON are saved together.
    putListColumns(*row, section.details);
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

}  // namespace tandivo
