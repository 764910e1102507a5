/*
 * Keeps the folder that property lists are read from and resolves a resource name to a file in it,
 * with a mutex guarding the folder alone.
 */
#include "platform/foundation/main_bundle.h"

#include <mutex>

#include "platform/foundation/files.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"

namespace platform {

MainBundle::MainBundle() : mutex_(lock_rank::kLeaf, "MainBundle"), folder_(StringTables::resourcesFolder()) {}

MainBundle& MainBundle::current() { return Device::current().shared<MainBundle>(); }

std::filesystem::path MainBundle::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

void MainBundle::setFolder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
}

Result<PropertyList> MainBundle::propertyList(const std::string& name) const {
    // Checked before the path is joined, since a name such as "../other" would lead out of the
    // folder.
    if (!isPlainPathComponent(name)) {
        return Result<PropertyList>::failure(Error{kPropertyListErrorDomain,
                                                   static_cast<int64_t>(PropertyListError::NotFound),
                                                   "Not a resource name: \"" + name + "\""});
    }
    // folder() releases the lock before the file is read, so a slow read never blocks setFolder.
    return PropertyList::read(folder() / (name + ".plist"));
}

}  // namespace platform
