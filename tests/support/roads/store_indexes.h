#pragma once
// The indexes a road's store file holds, read and dropped through a connection of their own, for the seeded
// faults of the cost table: every index a store made, each dropped in turn, must slow some road.
#include <filesystem>
#include <string>
#include <vector>

namespace tandivo::test {

// The names of the indexes the file's schema made (SQLite's own for keys left out), in name order.
std::vector<std::string> storeIndexes(const std::filesystem::path& file);

// walks, then each index of the file as a road's seedableWalks names it dropped (kWithoutIndex and its name).
std::vector<std::string> withIndexesDropped(std::vector<std::string> walks, const std::filesystem::path& file);

// When seed names an index dropped, drops it from the file (failing the test when it cannot) and answers true.
// The store's own connection learns of it at its next statement.
bool seededIndexDropped(const std::filesystem::path& file, const std::string& seed);

}  // namespace tandivo::test
