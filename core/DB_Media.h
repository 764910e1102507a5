#pragma once
// The local store's entity for a cached media file with its thumbnail: one row per media identifier and logged
// user. Declares the entity for the store's model; rows are read and written only by the media table manager,
// under the store lock.
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace tandivo {

class DB_Media {
public:
    static constexpr const char* kEntityName = "DB_Media";

    static constexpr const char* mediaId = "mediaId";
    static constexpr const char* ownerId = "ownerId";
    static constexpr const char* media_type = "media_type";
    static constexpr const char* data = "data";
    static constexpr const char* data_status = "data_status";
    static constexpr const char* data_url = "data_url";
    static constexpr const char* data_size = "data_size";
    static constexpr const char* thumbnail_data = "thumbnail_data";
    static constexpr const char* thumbnail_data_status = "thumbnail_data_status";
    static constexpr const char* thumbnail_url = "thumbnail_url";
    static constexpr const char* thumbnail_width = "thumbnail_width";
    static constexpr const char* thumbnail_height = "thumbnail_height";
    static constexpr const char* caption = "caption";
    static constexpr const char* timestamp_update = "timestamp_update";

    static platform::store::Entity entity();
    // A request for every row of the entity, to narrow with a predicate, sorts and a limit.
    static platform::store::FetchRequest fetchRequest();
};

}  // namespace tandivo
