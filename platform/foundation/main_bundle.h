#pragma once
// The application's bundle on a Device: the folder its read-only resources (configuration property lists)
// come from. Owned by the Device (Device::shared<MainBundle>()); thread-safe. It starts at the process's
// resources folder (StringTables::resourcesFolder()); a test points one Device at a folder of its own.
#include <filesystem>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/property_list.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {

class MainBundle {
public:
    MainBundle();
    MainBundle(const MainBundle&) = delete;
    MainBundle& operator=(const MainBundle&) = delete;

    // The bundle of the current Device.
    static MainBundle& current();

    std::filesystem::path folder() const;
    void setFolder(std::filesystem::path folder);

    // The property list <folder>/<name>.plist. A name that is not one plain path component is refused
    // (NotFound), so no name reaches outside the bundle.
    Result<PropertyList> propertyList(const std::string& name) const;

private:
    mutable RankedMutex mutex_;
    std::filesystem::path folder_;  // guarded by mutex_
};

}  // namespace platform
