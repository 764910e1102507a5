#pragma once
// The indexes a road's store file holds, read and dropped through a connection of their own, for the seeded
// faults of the cost table: every index a store made, each dropped in turn, must slow some road that reads
// through it.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/store/query_plan.h"

namespace tandivo::test {

// An index of a store, and the table it orders.
struct StoreIndex {
    std::string name;
    std::string table;
};

// The indexes the file's schema made (not SQLite's own for keys), in name order.
std::vector<StoreIndex> storeIndexes(const std::filesystem::path& file);

// walks, then each index of the file as a road's seedableWalks names it dropped: kWithoutIndex, its name, " on "
// and its table.
std::vector<std::string> withIndexesDropped(std::vector<std::string> walks, const std::filesystem::path& file);

// The index the seed drops, none when it names no index dropped.
std::optional<StoreIndex> indexDroppedBy(const std::string& seed);

// When seed names an index dropped, drops it from the file (failing the test when it cannot) and answers true.
// The store's own connection learns of it at its next statement.
bool seededIndexDropped(const std::filesystem::path& file, const std::string& seed);

// The indexes SQLite's plans of the statements read through, by name ("... USING INDEX i (a=?)" and
// "... USING COVERING INDEX i (a=?)" read i).
std::set<std::string> indexesReadBy(const std::vector<platform::store::QueryPlan>& plans);

}  // namespace tandivo::test
