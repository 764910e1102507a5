#include "core/DB_Sections.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Sections::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{sectionId, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_counters, AttributeType::Text}},
            {{sectionId}}};
}

platform::store::FetchRequest DB_Sections::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
