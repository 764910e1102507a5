/*
 * Builds the errors of URL loading: the specific helpers word their own description and go through
 * netError, which sets the domain, the numeric code and the address.
 */
#include "platform/net/net_errors.h"

#include <nlohmann/json.hpp>

namespace platform::net {

Error netError(NetError code, std::string description, const std::string& url) {
    return Error{kNetErrorDomain, static_cast<int>(code), std::move(description), nlohmann::json{{"url", url}}};
}

Error httpStatusError(int status, const std::string& url) {
    // netError has filled userInfo with a JSON object, so it can be dereferenced here and status
    // joins url in it.
    Error error = netError(NetError::HttpStatus, "the server answered HTTP " + std::to_string(status), url);
    (*error.userInfo)["status"] = status;
    return error;
}

Error tooLargeError(int64_t maxBytes, const std::string& url) {
    return netError(NetError::TooLarge, "the response is larger than " + std::to_string(maxBytes) + " bytes", url);
}

Error timedOutError(int64_t timeoutMs, const std::string& url) {
    return netError(NetError::TimedOut, "no complete answer within " + std::to_string(timeoutMs) + " ms", url);
}

}  // namespace platform::net
