#pragma once
// The local store's entity for a news section: one row per section, shared by every user of the device. Declares
// the entity for the store's model; rows are read and written only by the sections table manager, under the
// store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Sections {
public:
    static constexpr const char* kEntityName = "DB_Sections";

    static constexpr const char* sectionId = "sectionId";
    static constexpr const char* json_details = "json_details";
    static constexpr const char* json_counters = "json_counters";
    // The details' type and specialization, which the lists go by (empty when the details have none; none
    // at all in a row stored before the columns were).
    static constexpr const char* section_type = "section_type";
    static constexpr const char* section_specialization = "section_specialization";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
