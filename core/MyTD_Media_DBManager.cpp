/*
 * Moves media records between MyTD_Media values and rows of the store, keyed by media id and
 * logged user. Reading and writing walk the same column tables, so a plain text or bytes field is
 * added in one place; the update time and the thumbnail size are handled separately.
 * refreshAddresses builds on both directions: it reads the entry, marks the sides whose address
 * changed, and writes it back. The methods nest their holds of the store lock, so one thread must
 * be able to take it repeatedly.
 */
#include "core/MyTD_Media_DBManager.h"

#include <mutex>
#include <utility>

#include "core/DB_Media.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

// Pairs a column's name with the record field it maps to, so that one loop can copy a whole group
// of columns of type T in either direction.
template <class T>
struct Column {
    const char* name;
    std::optional<T> MyTD_Media::*field;
};

// The columns copied both ways as they are; the two key columns are written only when a row is made.
constexpr Column<std::string> kTextColumns[] = {
    {DB_Media::media_type, &MyTD_Media::media_type},
    {DB_Media::data_url, &MyTD_Media::data_url},
    {DB_Media::data_status, &MyTD_Media::data_status},
    {DB_Media::thumbnail_url, &MyTD_Media::thumbnail_url},
    {DB_Media::thumbnail_data_status, &MyTD_Media::thumbnail_data_status},
    {DB_Media::caption, &MyTD_Media::caption},
    {DB_Media::data_size, &MyTD_Media::data_size},
};
// These are used for reading only. On a new row insertUpdateMedia writes the owner from the login,
// not from the record's ownerId.
constexpr Column<std::string> kKeyColumns[] = {
    {DB_Media::mediaId, &MyTD_Media::mediaId},
    {DB_Media::ownerId, &MyTD_Media::ownerId},
};
constexpr Column<platform::Bytes> kBytesColumns[] = {
    {DB_Media::data, &MyTD_Media::data},
    {DB_Media::thumbnail_data, &MyTD_Media::thumbnail_data},
};

constexpr MyTD_DBColumnWriter put{"MyTD_Media_DBManager:insertUpdateMedia"};

// Truncated toward zero; an absent size is 0.
int64_t wholePixels(const std::optional<double>& size) { return size ? static_cast<int64_t>(*size) : 0; }

// Undoes what wholePixels does to an absent size: nothing is stored as 0 and comes back as
// nothing. A width of 120.7 is stored as 120 and comes back as 120.0.
std::optional<double> unlessZero(const std::optional<int64_t>& number) {
    if (!number || *number == 0) return std::nullopt;
    return static_cast<double>(*number);
}

}  // namespace

std::optional<Object> MyTD_Media_DBManager::getDBMediaById(const std::string& mediaId) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_DBManager:getDBMediaById");
    return MyTandivo::dbManager().withLoggedOwner([&](const std::string& owner) -> std::optional<Object> {
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
            DB_Media::kEntityName, Predicate::equal(DB_Media::mediaId, mediaId) && Predicate::equal(DB_Media::ownerId, owner));
        // A fetch without a result and one with no matching row give the same answer, so callers
        // cannot tell them apart.
        if (!rows || rows->empty()) return std::nullopt;
        return rows->front();
    });
}

std::optional<MyTD_Media> MyTD_Media_DBManager::getMediaById(const std::string& mediaId) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_DBManager:getMediaById");
    // Held from the lookup to the last column read, so that the record is not mixed from two
    // states of the row by a writer that takes the same lock.
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBMediaById(mediaId);
    if (!row) return std::nullopt;
    MyTD_Media media;
    for (const auto& column : kKeyColumns) media.*column.field = row->text(column.name);
    for (const auto& column : kTextColumns) media.*column.field = row->text(column.name);
    for (const auto& column : kBytesColumns) media.*column.field = row->bytes(column.name);
    const auto timestamp = row->integer(DB_Media::timestamp_update);
    if (timestamp && *timestamp != 0) media.timestamp_update = timestamp;
    media.thumbnail_width = unlessZero(row->integer(DB_Media::thumbnail_width));
    media.thumbnail_height = unlessZero(row->integer(DB_Media::thumbnail_height));
    return media;
}

void MyTD_Media_DBManager::insertUpdateMedia(const MyTD_Media& media) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_DBManager:insertUpdateMedia");
    MyTD_DBManager& db = MyTandivo::dbManager();
    // The owner is needed for a new row's key, so the login is checked before the lock is taken or
    // a row is made.
    const auto owner = db.loggedUserId();
    if (!media.mediaId || !owner) {
        platform::systemLog("MyTD_Media_DBManager:insertUpdateMedia stored nothing: no media id or nobody logged in");
        return;
    }
    std::lock_guard lock(db.dbSynchObject());
    auto row = getDBMediaById(*media.mediaId);
    if (!row) {
        row = MyTandivo::coreDataManager().createEntity(DB_Media::kEntityName);
        if (!row) return;
        put(*row, DB_Media::mediaId, *media.mediaId);
        put(*row, DB_Media::ownerId, *owner);
    }
    for (const auto& column : kTextColumns) {
        // Skipping absent fields lets a record with only a few fields leave the stored bytes
        // alone. It also means that a column cannot be emptied through this method.
        if (const auto& value = media.*column.field) put(*row, column.name, *value);
    }
    for (const auto& column : kBytesColumns) {
        if (const auto& value = media.*column.field) put(*row, column.name, *value);
    }
    if (media.timestamp_update) put(*row, DB_Media::timestamp_update, *media.timestamp_update);
    // Unlike the fields above, the size is written even when absent, which resets the stored one
    // to 0. To keep it, start from the stored entry, as refreshAddresses does.
    put(*row, DB_Media::thumbnail_width, wholePixels(media.thumbnail_width));
    put(*row, DB_Media::thumbnail_height, wholePixels(media.thumbnail_height));
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

void MyTD_Media_DBManager::refreshImageAddresses(const std::string& mediaId, const std::string& imageUrl,
                                                 const std::string& thumbnailUrl, int64_t timestampUpdate) {
    // Type and size text stay absent here, so an existing entry keeps its own and a new one
    // becomes "IMAGE".
    MyTD_Media described;
    described.mediaId = mediaId;
    described.data_url = imageUrl;
    described.thumbnail_url = thumbnailUrl;
    described.timestamp_update = timestampUpdate;
    refreshAddresses(described);
}

void MyTD_Media_DBManager::refreshAddresses(const MyTD_Media& described) {
    MyTD_Utils::logCurrentMethod("MyTD_Media_DBManager:refreshAddresses");
    if (!described.mediaId) return;
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Media media;
    if (auto stored = getMediaById(*described.mediaId)) {
        media = std::move(*stored);
        // Both comparisons must come before the addresses are copied below, or no difference would
        // be left to find. If only the thumbnail address changed, the file stays valid and only
        // the thumbnail goes stale.
        if (media.data_url != described.data_url) media.setDataNotValid();
        if (media.thumbnail_url != described.thumbnail_url) media.setThumbnailNotValid();
    } else {
        media.mediaId = described.mediaId;
        media.media_type = "IMAGE";
        media.setDataNotValid();
        media.setThumbnailNotValid();
    }
    media.thumbnail_url = described.thumbnail_url;
    media.data_url = described.data_url;
    if (described.media_type) media.media_type = described.media_type;
    if (described.data_size) media.data_size = described.data_size;
    if (described.timestamp_update) media.timestamp_update = described.timestamp_update;
    // The record came from the stored entry, so its bytes and thumbnail size are written back
    // unchanged.
    insertUpdateMedia(media);
}

}  // namespace tandivo
