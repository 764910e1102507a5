#pragma once
// The media cache's table: one DB_Media row per media identifier and logged user. Held by the store owner
// (MyTandivo dbManager mediaDBManager); any thread may call it. Every operation runs under the store lock
// on the caller's thread, and with nobody logged in there is no row to read or write.
#include <cstdint>
#include <optional>
#include <string>

#include "core/MyTD_Media.h"
#include "platform/store/object.h"

namespace tandivo {

class MyTD_Media_DBManager {
public:
    MyTD_Media_DBManager() = default;
    MyTD_Media_DBManager(const MyTD_Media_DBManager&) = delete;
    MyTD_Media_DBManager& operator=(const MyTD_Media_DBManager&) = delete;

    // The logged user's row of that media id, or none.
    std::optional<platform::store::Object> getDBMediaById(const std::string& mediaId);
    // That row as a record: each column that is set, the three numbers only when not 0. None without a row.
    std::optional<MyTD_Media> getMediaById(const std::string& mediaId);
    // Creates the logged user's row of the record's media id when missing, copies every field the record
    // holds (absent fields leave their columns as they are), always writes the thumbnail size (whole
    // pixels, 0 when absent), and saves. A record without media id, or nobody logged in, stores nothing.
    void insertUpdateMedia(const MyTD_Media& media);
    // Keeps the picture entry of a record (a profile's, a section's) in step with the record's addresses:
    // a side whose stored address is missing or differs is marked stale, then the addresses and the update
    // time are copied. No entry: a new "IMAGE" entry with both sides stale. Nothing downloads here; a
    // stale side is fetched again when a screen asks for it. Read and write under one hold of the store
    // lock, so bytes a download stores meanwhile are not written over.
    void refreshImageAddresses(const std::string& mediaId, const std::string& imageUrl,
                               const std::string& thumbnailUrl, int64_t timestampUpdate);
    // The same for any file entry: described names the media id and both addresses; its type, size text
    // and update time are copied when present. A new entry takes described's type, "IMAGE" when it has
    // none.
    void refreshAddresses(const MyTD_Media& described);
};

}  // namespace tandivo
