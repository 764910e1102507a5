#pragma once
// The sections table: one DB_Sections row per section, shared by every member of the Device, holding the
// section's two parts as JSON. Turns rows into MyTD_Section records and back, merges whole sections or
// single parts into the stored row, and answers the lookups and the lists by type and specialization. Held
// by the store owner (MyTandivo dbManager sectionsDBManager); any thread may call it. Each operation holds
// the store lock from its first fetch to its save. It never reads the cloud and never posts events.
//
// Rows are never deleted; a section whose details say "DISABLED" is left out of the lists but still found
// by id.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/object.h"
#include "posts/MyTD_Section.h"

namespace tandivo {

class MyTD_Sections_DBManager {
public:
    MyTD_Sections_DBManager() = default;
    MyTD_Sections_DBManager(const MyTD_Sections_DBManager&) = delete;
    MyTD_Sections_DBManager& operator=(const MyTD_Sections_DBManager&) = delete;

    // Lookups -------------------------------------------------------------------------------------------

    // The row of that section, or none.
    std::optional<platform::store::Object> getDBSectionById(const std::string& sectionId);
    // The stored section, hidden or not, or none.
    std::optional<MyTD_Section> getSectionById(const std::string& sectionId);
    // A new record whose parts come from the row's JSON columns; a column without text leaves its part
    // reset, and so does one that is no JSON (with a log line).
    MyTD_Section sectionFromDB(const platform::store::Object& row);
    // The shown sections of that type (and of exactly that specialization: "ALL" matches only "ALL"),
    // smallest sequence first; equal sequences by section id.
    std::vector<MyTD_Section> getAllSectionsOfType(const std::string& sectionType);
    std::vector<MyTD_Section> getAllSectionsOfType(const std::string& sectionType, const std::string& specialization);

    // Insert or update ----------------------------------------------------------------------------------
    // Each starts from the stored section, or a new one whose details carry the section id, merges, saves
    // and answers what it merged. The row written is always the one of the given id, and the details keep
    // that id (a details dictionary without "sectionId" included). An empty or "null" id stores nothing.

    // The record's DATA_FOR_DATABASE dictionary under its details' id: both parts are replaced.
    MyTD_Section insertUpdateSection(const MyTD_Section& section);
    // Each part the dictionary names ("details", "counters") is reset and refilled; the other keeps its
    // stored content.
    MyTD_Section insertUpdateSection(const std::string& sectionId, const nlohmann::json& dictionary);
    // One part is reset and refilled: a counters dictionary without a counter sets it back to 0.
    MyTD_Section_Details insertUpdateSectionDetails(const MyTD_Section_Details& details);
    MyTD_Section_Details insertUpdateSectionDetails(const std::string& sectionId, const nlohmann::json& dictionary);
    MyTD_Section_Counters insertUpdateSectionCounters(const MyTD_Section_Counters& counters,
                                                      const std::string& sectionId);
    MyTD_Section_Counters insertUpdateSectionCounters(const std::string& sectionId, const nlohmann::json& dictionary);

    // Writes the record into the row of its details' id (made when missing) and saves. A record without
    // identifier stores nothing (log line only).
    void save(const MyTD_Section& section);

private:
    template <class Change>
    MyTD_Section update(const std::string& sectionId, Change&& change);
    template <class Part>
    Part updatePart(const std::string& sectionId, Part MyTD_Section::*part, const nlohmann::json& dictionary);
    std::vector<MyTD_Section> listShown(const std::string& sectionType, const std::optional<std::string>& specialization);
    void fillListColumnsOfOlderRows();
};

}  // namespace tandivo
