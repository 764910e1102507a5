#pragma once
// The outcome of UrlLoader::fetch: the whole answer, or the error and nothing else. A value record.
#include <optional>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/net/url_response.h"

namespace platform::net {

struct UrlResult {
    std::optional<UrlResponse> response;  // set on success
    Bytes body;                           // empty on error: a partial or error body is never content
    OptionalError error;
    bool ok() const { return !error.has_value(); }
};

}  // namespace platform::net
