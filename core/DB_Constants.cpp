#include "core/DB_Constants.h"

namespace tandivo {

using platform::store::AttributeType;

platform::store::Entity DB_Constants::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{constantId, AttributeType::Text},
             {json_details, AttributeType::Text}},
            {{constantId}}};
}

platform::store::FetchRequest DB_Constants::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
