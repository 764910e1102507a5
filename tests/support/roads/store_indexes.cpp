#include "tests/support/roads/store_indexes.h"

#include <string_view>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "tests/support/roads/member_roads.h"

namespace tandivo::test {

std::vector<std::string> storeIndexes(const std::filesystem::path& file) {
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const char* sql = "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    EXPECT_FALSE(names.empty()) << "no index in " << file;
    return names;
}

std::vector<std::string> withIndexesDropped(std::vector<std::string> walks, const std::filesystem::path& file) {
    for (const auto& index : storeIndexes(file)) walks.push_back(kWithoutIndex + index);
    return walks;
}

bool seededIndexDropped(const std::filesystem::path& file, const std::string& seed) {
    if (!seed.starts_with(kWithoutIndex)) return false;
    const std::string name = seed.substr(std::string_view(kWithoutIndex).size());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        std::string quoted;
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        const std::string sql = "DROP INDEX \"" + quoted + "\"";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    } else {
        ADD_FAILURE() << "cannot open " << file;
    }
    sqlite3_close(db);
    return true;
}

}  // namespace tandivo::test
