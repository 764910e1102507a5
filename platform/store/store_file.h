#pragma once
// An SQLite file on disk with the files SQLite keeps beside it (-wal, -shm, -journal): the header check
// made before SQLite reads a file, and moving a damaged file aside, companions included, so a fresh one
// can take its place while the damaged one is kept for a look. Stateless; the caller serialises use of
// the file.
#include <filesystem>
#include <vector>

#include <string>

#include "platform/foundation/error.h"

namespace platform::store {

class SqliteConnection;

// The file followed by its companions' paths (which need not exist).
std::vector<std::filesystem::path> fileWithCompanions(const std::filesystem::path& file);

// Nothing when the file is missing, empty or starts with SQLite's header, and its write-ahead log is
// missing, empty or starts with its own, and each is within its bound of size; a Damaged error otherwise. A file
// or companion that is there but cannot be opened for reading and writing answers checkKeptFile's error,
// which is no damage: such a file is never moved aside nor replaced. Checked before SQLite sees the file:
// SQLite deletes the companions of a file it cannot read when it closes it, and they belong with the
// damaged file.
OptionalError checkSqliteHeader(const std::filesystem::path& file);

// Nothing when SQLite's quick check finds the open file sound; a Damaged error naming it otherwise (a file
// cut short answers here, or with SQLite's own "malformed"), or the error that stopped the check.
OptionalError checkStoreIntegrity(SqliteConnection& connection, const std::string& name);

// Whether error says the file holds no readable database (SQLite's "not a database" or "malformed", or
// a Damaged error of the store).
bool isDamage(const Error& error);

// Moves the file and its companions to <file>.damaged-N, N the first number not taken; answers the new
// path of the file.
Result<std::filesystem::path> moveAside(const std::filesystem::path& file);

}  // namespace platform::store
