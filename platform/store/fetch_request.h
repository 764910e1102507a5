#pragma once
// What a fetch asks for: the objects of one entity that match an optional predicate, in the order of the
// sort descriptors (ties in the order the rows were inserted, or the reverse of it where the last sort
// descends: a descending page is then an ascending one read backwards), from offset on, at most limit of them.
// A plain value type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/predicate.h"

namespace platform::store {

struct SortDescriptor {
    std::string attribute;
    bool ascending = true;
};

struct FetchRequest {
    std::string entityName;
    std::optional<Predicate> predicate;  // none: every object of the entity
    std::vector<SortDescriptor> sorts;
    int64_t limit = 0;                   // 0 or less: no limit
    int64_t offset = 0;                  // must not be negative
};

}  // namespace platform::store
