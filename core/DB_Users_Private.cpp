#include "core/DB_Users_Private.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Users_Private::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{userId, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_counters, AttributeType::Text}},
            {{userId}}};
}

platform::store::FetchRequest DB_Users_Private::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
