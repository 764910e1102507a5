#pragma once
// What a web view is asked to load: an address and the request's headers. The headers may carry
// credentials, so no dump, picture or log line ever shows them. Plain value, any thread.
#include <map>
#include <string>

namespace platform::ui {

struct WebRequest {
    std::string address;
    std::map<std::string, std::string> headers;
    bool operator==(const WebRequest&) const = default;
};

}  // namespace platform::ui
