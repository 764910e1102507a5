#pragma once
// The still that stands for a frame of a video file. There is no video decoder here: a readable movie
// (an ISO base media or QuickTime file with a video track) gives a poster picture of the track's shown
// size, its preferred transform applied, shrunk to fit the bounds given; anything else answers an error.
// Stateless; any thread.
#include <filesystem>

#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::media {

// The size a video track is shown at, its preferred transform applied.
struct VideoTrackInfo {
    int width = 0;
    int height = 0;
};

// The first video track of the movie file; a missing, empty or unreadable file, or one without a video
// track, answers an error.
Result<VideoTrackInfo> readVideoTrack(const std::filesystem::path& file);

// The poster of the movie: a dark picture with a play mark, of the shown size fitted inside maxWidth ×
// maxHeight (never enlarged, proportions kept); readVideoTrack's errors otherwise.
Result<Image> videoPoster(const std::filesystem::path& file, int maxWidth, int maxHeight);

}  // namespace platform::media
