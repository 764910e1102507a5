#pragma once
// The one rule for file-storage paths, checked by the StorageServer on every request and by its address
// parser: 1 to 1024 bytes of UTF-8, segments separated by "/", no empty segment, no "." or "..", no control
// characters. A valid path is still never joined onto the file system (objects are stored by its hash).
// Stateless; any thread.
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform::cloud {

// Nothing for a valid path, else StorageError::InvalidArgument saying what is wrong.
OptionalError checkStoragePath(std::string_view path);

// The last segment of a valid path (the file's name).
std::string storageName(const std::string& path);

}  // namespace platform::cloud
