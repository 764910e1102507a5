#pragma once
// The ordered children of every location the rules index (".indexOn"), kept in step with the server's tree so that
// a query on an indexed child finds its window in about the window's size, however many children the location
// has. Built when the rules are set, then changed by each commit along the paths it wrote. Owned by the
// DatabaseServer and used under its lock.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/database/detail/query_window.h"
#include "platform/cloud/database/detail/update.h"
#include "platform/cloud/rules/rules.h"

namespace platform::cloud {

class DatabaseIndexes {
public:
    // Indexes what the rules declare, over the tree root.
    void reset(std::vector<RuleIndex> declared, const NodePtr& root);
    // The tree went from before to after through puts.
    void update(const NodePtr& before, const NodePtr& after, const NodePuts& puts);
    // The index that keeps spec's order at location, or nullptr (not declared, or ordered by key).
    const QueryEntrySet* find(const DatabasePath& location, const QueryParams& spec) const;

private:
    struct Index {
        std::unique_ptr<QueryParams> order;  // the comparator of entries points at it
        QueryEntrySet entries;
    };
    using IndexesAt = std::map<std::string, Index>;  // by child path, ".value" for the children's own values

    // Builds the indexes of every location under path that a declared pattern names, from after.
    void buildBelow(const DatabasePath& path, const NodePtr& after);
    void build(const DatabasePath& location, const std::vector<std::string>& childPaths, const NodePtr& node);

    std::vector<RuleIndex> declared_;
    std::map<DatabasePath, IndexesAt> built_;
};

}  // namespace platform::cloud
