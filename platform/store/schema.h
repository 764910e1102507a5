#pragma once
// Brings a store file's tables and indexes up to the model: creates missing tables, adds the columns of
// attributes declared since the file was made (older rows read them as null) and creates missing indexes,
// all in one transaction. Columns the model no longer declares stay in the file, unread. A file of another
// build is a Damaged error (the store moves it aside): another schema version (SQLite's user_version,
// kSchemaVersion here), a declared attribute's column of another type, or a column this build does not
// know that every insert must name.
#include <cstdint>

#include "platform/foundation/error.h"
#include "platform/store/model.h"

namespace platform::store {

class SqliteConnection;

// The schema version of every store file this build makes or takes: none set.
inline constexpr int64_t kSchemaVersion = 0;

OptionalError applySchema(SqliteConnection& connection, const Model& model);

}  // namespace platform::store
