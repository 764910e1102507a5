#pragma once
// The head of a successful (2xx) HTTP answer, handed to a task's response callback before its body.
#include <cstdint>
#include <map>
#include <string>

namespace platform::net {

struct UrlResponse {
    std::string url;                             // the address answered, after same-host redirects
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case; repeated headers joined with ", "
    int64_t expectedLength = -1;                 // the announced body length, -1 when unknown
};

}  // namespace platform::net
