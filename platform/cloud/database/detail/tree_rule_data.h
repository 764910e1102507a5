#pragma once
// One version of the database tree as access rules read it: the database's own rules, and the storage
// rules that look at the tree through `root`. Holds the version's root, so it stays the same whatever is
// committed meanwhile. Immutable; any thread.
#include <string>
#include <vector>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/rules/rules.h"

namespace platform::cloud {

class TreeRuleData : public RuleData {
public:
    explicit TreeRuleData(NodePtr root) : root_(std::move(root)) {}
    bool exists(const std::vector<std::string>& path) const override { return !nodeAt(root_, DatabasePath(path))->isNull(); }
    nlohmann::json value(const std::vector<std::string>& path) const override { return nodeAt(root_, DatabasePath(path))->toJson(); }
    size_t numChildren(const std::vector<std::string>& path) const override {
        return nodeAt(root_, DatabasePath(path))->children().size();
    }
    std::vector<std::string> childKeys(const std::vector<std::string>& path) const override {
        std::vector<std::string> keys;
        for (auto it = nodeAt(root_, DatabasePath(path))->children().begin(); !it.done(); it.next()) keys.push_back(it.key());
        return keys;
    }

private:
    NodePtr root_;
};

}  // namespace platform::cloud
