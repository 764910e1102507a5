#pragma once
// Whether a file's first bytes are what its declared content type says: pictures, documents and films have
// a signature at their start, so a script uploaded as "image/jpeg" is told from a picture before anyone is
// served it under that type. Types without a known signature (octet streams, text) claim nothing and pass.
// Stateless; any thread.
#include <string_view>

#include "platform/foundation/bytes.h"

namespace platform::cloud {

bool contentMatchesType(const Bytes& content, std::string_view contentType);

}  // namespace platform::cloud
