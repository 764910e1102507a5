/*
 * Describes to the store the rows holding members' public parts and gives the unfiltered request
 * for them, both under the same entity name.
 */
#include "core/DB_Users_Public.h"

namespace tandivo {

using platform::store::AttributeType;

// The only index starts with ownerId and holds none of the name, city, affiliation or
// specialization columns, so a search on those gets no help from it beyond the owner.
platform::store::Entity DB_Users_Public::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{userId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {status, AttributeType::Text},
             {firstname, AttributeType::Text},
             {lastname, AttributeType::Text},
             {city, AttributeType::Text},
             {affiliation, AttributeType::Text},
             {specialization, AttributeType::Text},
             {json_details, AttributeType::Text},
             {json_status, AttributeType::Text},
             {json_counters, AttributeType::Text}},
            {{ownerId, userId}}};
}

platform::store::FetchRequest DB_Users_Public::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
