#pragma once
// One HTTP request as callers describe it to the UrlLoader: a value record, copied into the task.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"

namespace platform::net {

struct UrlRequest {
    std::string url;
    std::string method = "GET";                  // an HTTP token: GET, POST, PUT, DELETE, HEAD, ...
    std::map<std::string, std::string> headers;  // no CR or LF in names or values
    Bytes body;                                  // sent as is when not empty
    int64_t timeoutMs = 60000;                   // limit for the whole transfer, redirects included
    std::optional<int64_t> maxBytes;             // cap on the response body; absent: no cap
};

}  // namespace platform::net
