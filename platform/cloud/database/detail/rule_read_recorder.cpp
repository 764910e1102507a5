/*
 * Each read notes its path before asking the wrapped data, so a location that turns out to be
 * absent is recorded too. Repeats stay in the log until paths() is asked.
 */
#include "platform/cloud/database/detail/rule_read_recorder.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform::cloud {

bool RuleReadRecorder::exists(const std::vector<std::string>& path) const {
    record(path);
    return data_.exists(path);
}

nlohmann::json RuleReadRecorder::value(const std::vector<std::string>& path) const {
    record(path);
    return data_.value(path);
}

size_t RuleReadRecorder::numChildren(const std::vector<std::string>& path) const {
    record(path);
    return data_.numChildren(path);
}

std::vector<std::string> RuleReadRecorder::childKeys(const std::vector<std::string>& path) const {
    record(path);
    return data_.childKeys(path);
}

std::vector<DatabasePath> RuleReadRecorder::paths() const {
    // Works on a sorted copy, because std::unique drops only neighbouring repeats.
    std::vector<DatabasePath> paths = read_;
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}  // namespace platform::cloud
