#pragma once
// The chat engine's own errors: bad input it refuses (an id that cannot name a file, a missing image), a
// request it will not send (no backend address configured), and operations the signed-in user may not do.
#include <string>

#include "platform/foundation/error.h"

namespace tandivo::chat {

inline constexpr const char* kChatErrorDomain = "ChatEngine";

enum class ChatErrorCode : int {
    Refused = 0,           // input the engine cannot act on
    NotConfigured = 1,     // no usable backend address, profile address or session
    PermissionDenied = 2,  // the signed-in user may not do this
};

inline platform::Error chatError(std::string description, ChatErrorCode code = ChatErrorCode::Refused) {
    return platform::Error{kChatErrorDomain, static_cast<int>(code), std::move(description)};
}

}  // namespace tandivo::chat
