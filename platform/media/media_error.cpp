/*
 * Puts a media code and its description into an Error under kErrorDomain.
 */
#include "platform/media/media_error.h"

namespace platform::media {

Error mediaError(MediaErrorCode code, std::string description) {
    return Error{kErrorDomain, static_cast<int64_t>(code), std::move(description)};
}

}  // namespace platform::media
