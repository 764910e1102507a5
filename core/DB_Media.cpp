/*
 * Builds the store's schema for cached media, with the file's bytes and the thumbnail's side by
 * side in one row, and the unfiltered request that queries start from.
 */
#include "core/DB_Media.h"

namespace tandivo {

using platform::store::AttributeType;

// data_size is a Text column, unlike the Integer thumbnail sides, so as text "10" comes before
// "9"; convert it before comparing sizes.
platform::store::Entity DB_Media::entity() {
    // Indexed by the key columns its table's queries look rows up by.
    return {kEntityName,
            {{mediaId, AttributeType::Text},
             {ownerId, AttributeType::Text},
             {media_type, AttributeType::Text},
             {data, AttributeType::Bytes},
             {data_status, AttributeType::Text},
             {data_url, AttributeType::Text},
             {data_size, AttributeType::Text},
             {thumbnail_data, AttributeType::Bytes},
             {thumbnail_data_status, AttributeType::Text},
             {thumbnail_url, AttributeType::Text},
             {thumbnail_width, AttributeType::Integer},
             {thumbnail_height, AttributeType::Integer},
             {caption, AttributeType::Text},
             {timestamp_update, AttributeType::Integer}},
            {{ownerId, mediaId}}};
}

platform::store::FetchRequest DB_Media::fetchRequest() { return {kEntityName}; }

}  // namespace tandivo
