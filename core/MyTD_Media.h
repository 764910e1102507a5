#pragma once
// One entry of the local media cache: a picture or file of a record (profile picture, section image,
// conversation picture, post or message attachment) with its thumbnail, their download addresses and a
// validity flag for each. A plain value with every field absent when made; assignment copies all fields.
// It is not a dictionary record: the media table stores it column by column. No lock: one thread fills a
// record, then hands it (or a copy) on.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"

namespace tandivo {

inline constexpr const char* DATA_VALID = "DATA_VALID";
inline constexpr const char* DATA_NOT_VALID = "DATA_NOT_VALID";

struct MyTD_Media {
    std::optional<std::string> mediaId;
    // The logged user for whom the entry is stored.
    std::optional<std::string> ownerId;
    // "IMAGE", "VIDEO", "AUDIO", "PDF", "PPT", "XLS" or "OTHER".
    std::optional<std::string> media_type;
    std::optional<std::string> caption;
    std::optional<platform::Bytes> data;
    std::optional<std::string> data_url;
    std::optional<std::string> data_status;
    // The file size as display text ("2 KB").
    std::optional<std::string> data_size;
    std::optional<platform::Bytes> thumbnail_data;
    std::optional<std::string> thumbnail_url;
    std::optional<std::string> thumbnail_data_status;
    // In pixels.
    std::optional<double> thumbnail_width;
    std::optional<double> thumbnail_height;
    // The owner's media update time when the entry was last refreshed, milliseconds.
    std::optional<int64_t> timestamp_update;

    void setDataValid();
    void setDataNotValid();
    void setThumbnailValid();
    void setThumbnailNotValid();
    // Bytes present and marked valid.
    bool isDataValid() const;
    bool isThumbnailValid() const;

    // Takes the file: its bytes, its size text, valid.
    void setNewData(platform::Bytes bytes);
    // Takes the thumbnail: its bytes, its size in pixels as shown (0 × 0 when the bytes are no picture),
    // valid.
    void setNewThumbnail(platform::Bytes bytes);

    // A byte count as a file size, in the language of the platform's texts: "0 bytes", "1 byte", "999 bytes"
    // ("999 byte" in Italian), then decimal units rounded to whole kilobytes ("2 KB" for 1,500 bytes) and to
    // one decimal from megabytes on ("1.5 MB", "1,5 MB" in Italian; "12 GB").
    static std::string sizeText(uint64_t byteCount);

    bool operator==(const MyTD_Media&) const = default;
};

}  // namespace tandivo
