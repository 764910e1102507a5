/*
 * Finds texts by table and key, reading a table's JSON file when it is first asked for and keeping
 * it as long as the object lives. Both text() and allTexts() take mutex_ and then go through
 * tableLocked(), which fills the shared tables_. A failed lookup is not an error to the caller: it
 * gets the key back.
 */
#include "platform/foundation/string_tables.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/lock_ranks.h"

namespace platform {
namespace {

// Table names become file names: only plain names, so none can reach outside the strings folder.
bool plainName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

StringTables::StringTables(std::filesystem::path resourcesFolder)
    : folder_(std::move(resourcesFolder)), mutex_(lock_rank::kLeaf, "StringTables") {}

StringTables& StringTables::shared() {
    // Built once, on the first call, so a later change of TANDIVO_RESOURCES does not move the
    // process's tables.
    static StringTables tables(resourcesFolder());
    return tables;
}

std::filesystem::path StringTables::resourcesFolder() {
    if (const char* configured = std::getenv("TANDIVO_RESOURCES"); configured && *configured) return configured;
    // The build names the source tree's folder: __FILE__ may be relative when a shared compiler cache rewrote it.
    return TANDIVO_RESOURCES_DIR;
}

std::string StringTables::text(const std::string& key, const std::string& table) const {
    if (!plainName(table)) {
        systemLog("StringTables: refused table name \"" + table + "\"");
        return key;
    }
    // Held through a first read of the file too, so two threads cannot load the same table twice.
    // The text is returned as a copy, usable after the lock is gone.
    std::lock_guard lock(mutex_);
    const Table& entries = tableLocked(table);
    auto it = entries.find(key);
    return it == entries.end() ? key : it->second;
}

std::vector<std::string> StringTables::allTexts() const {
    std::vector<std::string> names;
    std::error_code error;
    // With error passed in, a folder that cannot be opened gives an empty loop, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "strings", error)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> texts;
    std::lock_guard lock(mutex_);
    for (const std::string& name : names) {
        if (!plainName(name)) continue;
        for (const auto& [key, text] : tableLocked(name)) texts.push_back(text);
    }
    return texts;
}

// The caller holds mutex_. The reference stays good while other tables are added, because std::map
// does not move its elements.
const StringTables::Table& StringTables::tableLocked(const std::string& name) const {
    if (auto it = tables_.find(name); it != tables_.end()) return it->second;
    // Entered before the file is read: a missing or broken file leaves an empty table behind, so
    // it is logged once and not read again.
    Table& table = tables_[name];
    const auto path = folder_ / "strings" / (name + ".json");
    auto contents = readFile(path);
    if (!contents) {
        systemLog("StringTables: no table at " + path.string());
        return table;
    }
    // The final false turns exceptions off; broken JSON comes back as a discarded value, which
    // is_object() refuses.
    auto parsed = nlohmann::json::parse(contents->begin(), contents->end(), nullptr, false);
    if (!parsed.is_object()) {
        systemLog("StringTables: " + path.string() + " is not a JSON object of texts");
        return table;
    }
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_string()) table.emplace(key, value.get<std::string>());
        else systemLog("StringTables: " + name + " key \"" + key + "\" is not a text");
    }
    return table;
}

std::string localizedString(const std::string& key, const std::string& table) {
    return StringTables::shared().text(key, table);
}

}  // namespace platform
