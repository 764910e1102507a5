#pragma once
// Error domain and codes of URL loading, shared by the loader, its transports and its callers. Every
// error carries the address it concerns under userInfo["url"]; an HTTP status error also "status".
#include <cstdint>
#include <string>

#include "platform/foundation/error.h"

namespace platform::net {

inline constexpr const char* kNetErrorDomain = "tandivo.net";

enum class NetError : int {
    NotAllowed = 1,   // scheme, host or redirect outside the loader's allow-list; nothing was sent
    Unavailable = 2,  // the Device cannot reach the World's services
    TimedOut = 3,     // the request's time limit passed
    TooLarge = 4,     // the response body is larger than the request's cap
    HttpStatus = 5,   // the server answered a status outside 2xx; its body is dropped
    Cancelled = 6,    // the caller cancelled the task
    BadRequest = 7,   // a malformed address, method or header; nothing was sent
    Transport = 8,    // the connection failed (refused, name not found, TLS, reset, ...)
};

// An error of code about url (under userInfo["url"]).
Error netError(NetError code, std::string description, const std::string& url);
// The server answered status outside 2xx (also under userInfo["status"]).
Error httpStatusError(int status, const std::string& url);
// The response body passed maxBytes.
Error tooLargeError(int64_t maxBytes, const std::string& url);
// No complete answer within timeoutMs.
Error timedOutError(int64_t timeoutMs, const std::string& url);

}  // namespace platform::net
