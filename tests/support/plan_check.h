#pragma once
// Reads SQLite's plans of a store's statements for the one fault that grows with a member's history: a
// statement that walks a whole table (SCAN) or sorts one in a temporary B-tree, where it should read a
// range of an index. Each table a store keeps is named, as growing with history or as not with why, so a
// new table cannot slip past; a statement allowed to walk one is named with why.
#include <map>
#include <string>
#include <vector>

#include "platform/store/query_plan.h"

namespace tandivo::test {

struct PlanRules {
    std::vector<std::string> growingTables;
    // Table -> why its size does not follow the member's history.
    std::map<std::string, std::string> boundedTables;
    // Statement -> why it may walk or sort a growing table.
    std::map<std::string, std::string> allowedWalks;
};

// One line per fault ("<sql>: <step>"), empty when every plan reads ranges.
std::vector<std::string> planFaults(const std::vector<platform::store::QueryPlan>& plans, const PlanRules& rules);
// Every statement with its plan under it, for the test's output.
std::string describePlans(const std::vector<platform::store::QueryPlan>& plans);

}  // namespace tandivo::test
