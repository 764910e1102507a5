#pragma once
// One file as the storage rules see it through `data` (the file stored at the path) and `newData` (the file a
// write would leave there): at the file's path a node {"uploader": uid, "contentType": text, "size": bytes},
// with no "uploader" for a file the World stored; nothing anywhere else. A rule at the file's own location
// reads data.child('uploader'); one above it sees the file under its name. Immutable; any thread.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/rules/rules.h"
#include "platform/cloud/storage/metadata.h"

namespace platform::cloud {

class StoredFileRuleData : public RuleData {
public:
    // The file at path, or nothing there (a path that holds no file, or the data a removal leaves).
    StoredFileRuleData(const std::string& path, const std::optional<StorageMetadata>& file);

    bool exists(const std::vector<std::string>& path) const override { return !value(path).is_null(); }
    nlohmann::json value(const std::vector<std::string>& path) const override;

private:
    std::vector<std::string> keys_;
    nlohmann::json file_;  // null when there is no file
};

}  // namespace platform::cloud
