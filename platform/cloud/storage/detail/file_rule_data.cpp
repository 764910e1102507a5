/*
 * Answers rule lookups from a single file by treating its path as a chain of nested objects. The
 * constructor splits the path into keys and builds the file's node; value() then wraps that node,
 * returns it or descends into it, depending on how deep the asked path goes.
 */
#include "platform/cloud/storage/detail/file_rule_data.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform::cloud {

StoredFileRuleData::StoredFileRuleData(const std::string& path, const std::optional<StorageMetadata>& file)
    : keys_(RuleSet::splitPath(path)) {
    if (!file) return;
    file_ = {{"contentType", file->contentType}, {"size", file->size}};
    if (!file->uploader.empty()) file_["uploader"] = file->uploader;
}

nlohmann::json StoredFileRuleData::value(const std::vector<std::string>& path) const {
    if (file_.is_null()) return nullptr;
    // Compares as many segments as both paths have; a difference there means another branch, which
    // holds nothing.
    const size_t shared = std::min(path.size(), keys_.size());
    if (!std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(shared), keys_.begin())) return nullptr;
    if (path.size() <= keys_.size()) {
        // A folder holding the file: the file under the rest of its path.
        nlohmann::json node = file_;
        // Wraps from the innermost name outwards: for a file at a/b/c.jpg, asking for a gives
        // {"b": {"c.jpg": file}}.
        for (size_t depth = keys_.size(); depth > path.size(); --depth) node = nlohmann::json{{keys_[depth - 1], std::move(node)}};
        return node;
    }
    const nlohmann::json* node = &file_;
    for (size_t depth = keys_.size(); depth < path.size(); ++depth) {
        if (!node->is_object() || !node->contains(path[depth])) return nullptr;
        node = &node->at(path[depth]);
    }
    return *node;
}

}  // namespace platform::cloud
