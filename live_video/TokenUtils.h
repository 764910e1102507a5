#pragma once
// Fetches a rooms token for the video-rooms sample from a token server as a service call (ServiceLoader): the
// World's loopback video service (asked with the signed-in member's identity token) or an https address
// (asked with nothing of the member). Any other address is refused before a byte is sent; the answer is
// capped in size; the token is never logged. Any thread; the completion runs on a background queue.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace tandivo {

class TokenUtils {
public:
    using Completion = std::function<void(const std::optional<std::string>& token, const std::optional<platform::Error>& error)>;
    static constexpr int64_t kMaxTokenBytes = 4096;

    TokenUtils() = delete;

    // The body of a GET of address as the token, or the error (refused address, failed transfer, status
    // outside 2xx, empty or oversized answer).
    static void retrieveAccessTokenFromURL(const std::string& address, Completion completion);
};

}  // namespace tandivo
