#pragma once
// Brings a store file's tables and indexes up to the model: creates missing tables, adds the columns of
// attributes declared since the file was made (older rows read them as null) and creates missing indexes,
// all in one transaction. Columns the model no longer declares stay in the file, unread.
#include "platform/foundation/error.h"
#include "platform/store/model.h"

namespace platform::store {

class SqliteConnection;

OptionalError applySchema(SqliteConnection& connection, const Model& model);

}  // namespace platform::store
