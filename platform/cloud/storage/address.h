#pragma once
// Download addresses of the file-storage service:
//   https://storage.tandivo.local/v0/b/<bucket>/o/<percent-escaped path>?alt=media&token=<token>
// The StorageServer hands them out (with the file's token) and answers them; code that builds its own
// address of a public file leaves the token out (the path may also be given with plain "/" separators).
// Stateless; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform::cloud {

inline constexpr const char* kStorageOrigin = "https://storage.tandivo.local";

struct StorageAddress {
    std::string bucket;
    std::string path;                  // unescaped; not yet checked with checkStoragePath
    std::optional<std::string> token;  // absent when the address carries none

    std::string text() const;
    // Nothing when url is not a storage address or its escapes are malformed.
    static std::optional<StorageAddress> parse(std::string_view url);
};

}  // namespace platform::cloud
