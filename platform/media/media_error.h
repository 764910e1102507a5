#pragma once
// The errors of the image, PDF and codec services: one domain, a few codes. Stateless, any thread.
#include <string>

#include "platform/foundation/error.h"

namespace platform::media {

inline constexpr const char* kErrorDomain = "platform.media";

enum class MediaErrorCode : int {
    InvalidData = 1,      // not a picture or document we can read, or damaged or truncated
    TooLarge = 2,         // more pixels than kMaxImagePixels
    Unsupported = 3,      // a well-formed file of a kind we do not read (CMYK JPEG, encrypted PDF)
    InvalidArgument = 4,  // a size, rectangle or page index outside what the operation accepts
    EncodeFailed = 5,
    FileUnreadable = 6,
};

Error mediaError(MediaErrorCode code, std::string description);

}  // namespace platform::media
