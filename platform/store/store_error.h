#pragma once
// The errors of the local object store (domain "store"). Descriptions name the entity, attribute or
// SQLite message involved, never a stored value.
#include <string>

#include "platform/foundation/error.h"

namespace platform::store {

inline constexpr const char* kStoreErrorDomain = "store";

enum class StoreErrorCode : int64_t {
    Model = 1,      // an entity or attribute the model does not declare, or a value of the wrong type
    Predicate = 2,  // a predicate that cannot be evaluated (unknown attribute, wrong value type)
    Sqlite = 3,     // SQLite refused a statement
    NotOpen = 4,    // the store is not open (never opened, or no file could be made)
    Damaged = 5,    // the file is not a readable store
    Detached = 6,   // the object's store is gone, or the object was deleted
};

inline Error storeError(StoreErrorCode code, std::string description) {
    return Error{kStoreErrorDomain, static_cast<int64_t>(code), std::move(description)};
}

}  // namespace platform::store
