#pragma once
// The one run a data folder has at a time. Two runs on one folder would each add to its kept files (the
// accounts, the push registrations, the cloud's log) as though they were theirs alone, and lose each other's
// records: a run holds its folder with an exclusive lock on the folder itself (flock), which its descriptor
// keeps until the owner goes or the process ends, however it ends. No file is added to the folder for it.
// The executable's main thread, once per run.
#include <filesystem>

#include "platform/foundation/error.h"
#include "platform/foundation/file_descriptor.h"

namespace tandivo::app {

class DataFolderOwner {
public:
    // Holds folder for this run, unless another holds it.
    explicit DataFolderOwner(const std::filesystem::path& folder);
    DataFolderOwner(const DataFolderOwner&) = delete;
    DataFolderOwner& operator=(const DataFolderOwner&) = delete;

    // Why the folder is not this run's, in words that follow its name: another run holds it, or it cannot
    // be opened to be held. Nothing when it is this run's.
    const platform::OptionalError& refusal() const { return refusal_; }

private:
    platform::FileDescriptor folder_;
    platform::OptionalError refusal_;
};

}  // namespace tandivo::app
