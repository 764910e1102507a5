#pragma once
// One stored or deleted file as a World-side observer of the storage service hears it
// (StorageServer::observeFiles). A value record.
#include "platform/cloud/storage/metadata.h"

namespace platform::cloud {

struct StorageChange {
    enum class Kind { Stored, Deleted };
    Kind kind = Kind::Stored;
    StorageMetadata metadata;  // of the file now stored, or of the file that was deleted
    // Made by the World (StorageServer::storeFile or deleteFile), not by a Device's upload or removal.
    bool worldSide = false;
};

}  // namespace platform::cloud
