#pragma once
// The texts shown to people, looked up by table and key. Tables are files <resources>/strings/<Table>.json,
// each a flat JSON object of key to text, read once on first use. The application's table is "Localizable"
// (keys "strloc..."); the standalone chat screens use "Chat". Thread-safe; shared() lives for the process.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/ranked_mutex.h"

namespace platform {

class StringTables {
public:
    static constexpr const char* kDefaultTable = "Localizable";

    explicit StringTables(std::filesystem::path resourcesFolder);
    StringTables(const StringTables&) = delete;
    StringTables& operator=(const StringTables&) = delete;

    // The process's tables, from resourcesFolder().
    static StringTables& shared();
    // $TANDIVO_RESOURCES, else the resources/ folder of the source tree this library was built from.
    static std::filesystem::path resourcesFolder();

    // The text of key in table; the key itself when the table or the key is missing, or the table name is
    // not a plain name (letters, digits, '_' and '-').
    std::string text(const std::string& key, const std::string& table = kDefaultTable) const;
    // Every text of every table in the folder (formats with their placeholders as written), table by table
    // in name order.
    std::vector<std::string> allTexts() const;

private:
    using Table = std::map<std::string, std::string>;
    const Table& tableLocked(const std::string& name) const;

    const std::filesystem::path folder_;
    mutable RankedMutex mutex_;
    mutable std::map<std::string, Table> tables_;  // guarded by mutex_; filled on first use of each table
};

// The text of key in the process's string tables (StringTables::shared()).
std::string localizedString(const std::string& key, const std::string& table = StringTables::kDefaultTable);

}  // namespace platform
