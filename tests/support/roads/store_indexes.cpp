/*
 * Lists the indexes of an SQLite file, writes a seed string for each, and later reads such a seed
 * back to drop the index it names. withIndexesDropped builds the seeds and indexDroppedBy takes
 * them apart, so both must keep to the same prefix and separator. The functions that touch the
 * file open and close a connection of their own. indexesReadBy works on plan text alone and gives
 * names that can be compared with StoreIndex::name.
 */
#include "tests/support/roads/store_indexes.h"

#include <string_view>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "tests/support/roads/member_roads.h"

namespace tandivo::test {
namespace {

// Between an index dropped and its table in a seed's name.
constexpr std::string_view kOnTable = " on ";

}  // namespace

std::vector<StoreIndex> storeIndexes(const std::filesystem::path& file) {
    std::vector<StoreIndex> indexes;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // SQLite leaves sql NULL for the indexes it makes itself for UNIQUE and PRIMARY KEY
        // constraints, and DROP INDEX refuses those.
        const char* sql =
            "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                indexes.push_back({reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                   reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))});
            }
        }
        // Finalizing null does nothing, so a failed prepare may come here too. It has to precede
        // sqlite3_close, which refuses while a statement is open.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    EXPECT_FALSE(indexes.empty()) << "no index in " << file;
    return indexes;
}

std::vector<std::string> withIndexesDropped(std::vector<std::string> walks, const std::filesystem::path& file) {
    for (const auto& index : storeIndexes(file)) {
        walks.push_back(kWithoutIndex + index.name + std::string(kOnTable) + index.table);
    }
    return walks;
}

std::optional<StoreIndex> indexDroppedBy(const std::string& seed) {
    if (!seed.starts_with(kWithoutIndex)) return std::nullopt;
    const std::string named = seed.substr(std::string_view(kWithoutIndex).size());
    // The last separator splits the text, so an index name may contain one: "a on b on t" gives
    // index "a on b" and table "t".
    const size_t on = named.rfind(kOnTable);
    if (on == std::string::npos) return std::nullopt;
    return StoreIndex{named.substr(0, on), named.substr(on + kOnTable.size())};
}

bool seededIndexDropped(const std::filesystem::path& file, const std::string& seed) {
    const auto index = indexDroppedBy(seed);
    if (!index) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        std::string quoted;
        // A quote inside a quoted SQL identifier is written twice: a"b becomes a""b.
        for (char c : index->name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        const std::string sql = "DROP INDEX \"" + quoted + "\"";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    } else {
        ADD_FAILURE() << "cannot open " << file;
    }
    sqlite3_close(db);
    return true;
}

std::set<std::string> indexesReadBy(const std::vector<platform::store::QueryPlan>& plans) {
    std::set<std::string> read;
    for (const auto& plan : plans) {
        for (const auto& step : plan.steps) {
            for (const std::string_view using_ : {" USING INDEX ", " USING COVERING INDEX "}) {
                const size_t at = step.find(using_);
                if (at == std::string::npos) continue;
                const size_t from = at + using_.size();
                // When the name ends the step, find gives npos and substr stops at the end of the
                // text: "SCAN t USING INDEX i" still gives "i".
                read.insert(step.substr(from, step.find(' ', from) - from));
            }
        }
    }
    return read;
}

}  // namespace tandivo::test
