/*
 * Builds the Error for a session error code, numbered within the session's domain.
 */
#include "platform/video/video_error.h"

namespace platform::video {

Error videoError(VideoErrorCode code, std::string description) {
    return Error{kVideoSessionErrorDomain, static_cast<int64_t>(code), std::move(description)};
}

}  // namespace platform::video
