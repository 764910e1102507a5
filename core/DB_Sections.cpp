#include "core/DB_Sections.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Sections::entity() {
    // Indexed by the key columns its table's queries look rows up by, and by what the lists go by: a list
    // of a type (and specialization) is a range of the index.
    return {kEntityName,
            {{sectionId, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_counters, AttributeType::Text},
             {section_type, AttributeType::Text},
             {section_specialization, AttributeType::Text}},
            {{sectionId}, {section_type, section_specialization}}};
}

platform::store::FetchRequest DB_Sections::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
