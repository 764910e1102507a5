#pragma once
// Stored data as a rule reads it, passed through to another RuleData while every location read is written
// down: the locations whose change can change the answer of the condition that read them. Made on the stack
// for one rule check by its owner (the DatabaseServer, under its lock); not thread-safe.
#include <vector>

#include "platform/cloud/database/path.h"
#include "platform/cloud/rules/rules.h"

namespace platform::cloud {

class RuleReadRecorder : public RuleData {
public:
    explicit RuleReadRecorder(const RuleData& data) : data_(data) {}

    bool exists(const std::vector<std::string>& path) const override;
    nlohmann::json value(const std::vector<std::string>& path) const override;
    size_t numChildren(const std::vector<std::string>& path) const override;
    std::vector<std::string> childKeys(const std::vector<std::string>& path) const override;

    // Every location read so far, each once, in path order.
    std::vector<DatabasePath> paths() const;

private:
    void record(const std::vector<std::string>& path) const { read_.emplace_back(path); }

    const RuleData& data_;
    mutable std::vector<DatabasePath> read_;
};

}  // namespace platform::cloud
