#pragma once
// The holder of a video to play or preview: a file path from the media library and the video's bytes.
// It presents the player for the bytes, the stream player for an address, and makes the preview picture
// of a video file. Made and dropped by its caller; show from the main queue, previews from any thread.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class MyTD_Video {
public:
    // The largest preview, in pixels.
    static constexpr int kThumbnailMaxWidth = 425;
    static constexpr int kThumbnailMaxHeight = 355;

    // Keeps the path as url and reads the whole file into data (none when it cannot be read).
    void setFromMediaLibrary(const std::filesystem::path& path);
    void setFromData(platform::Bytes bytes);
    const std::optional<platform::Bytes>& getData() const { return data; }

    // The preview of the video file at path, or at url when no path is given: the poster of its frame at
    // one second, at most 425 × 355 with the preferred transform applied; none for an empty or unreadable
    // file. Logs "err==…, imageRef==…".
    std::optional<platform::media::Image> getVideoThumbnail(const std::optional<std::filesystem::path>& path) const;

    // With bytes and a presenter inside a navigation stack: MyVideoViewController presented, animated,
    // from that stack. Otherwise nothing is shown.
    void showVideo(platform::ui::ViewController& presenter) const;
    // MyVideoAVStreamingViewController for the address, presented the same way.
    static void showVideoStreaming(platform::ui::ViewController& presenter, const std::string& url);

    std::string url;
    std::optional<platform::Bytes> data;
};

}  // namespace tandivo
