#pragma once
// The chat engine's own errors: bad input it refuses (an id that cannot name a file, a missing image).
#include <string>

#include "platform/foundation/error.h"

namespace tandivo::chat {

inline constexpr const char* kChatErrorDomain = "ChatEngine";

inline platform::Error chatError(std::string description) {
    return platform::Error{kChatErrorDomain, 0, std::move(description)};
}

}  // namespace tandivo::chat
