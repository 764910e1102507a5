#pragma once
// Reads SQLite's plans of a store's statements for the one fault that grows with a member's history: a
// statement that walks a whole table (SCAN) or sorts one in a temporary B-tree, where it should read a
// range of an index. Each table a store keeps is named, as growing with history or as not with why, so a
// new table cannot slip past; a statement allowed to walk one is named with why. The plan's words do not show
// how wide a range is: SQLite's own count of the steps each use took, at two history sizes, does.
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
// One line per statement (allowed walks aside) whose costliest use took more steps of SQLite's machine at the
// larger history than at the smaller (a fifth more, and 50: each row visited costs a few): an index range as
// wide as the history, or a walk the plan's words do not show. smaller and larger are records of the same
// statements run over two histories; a statement run over one of them only is a fault too.
std::vector<std::string> stepFaults(const std::vector<platform::store::QueryPlan>& smaller,
                                    const std::vector<platform::store::QueryPlan>& larger, const PlanRules& rules);
// Every statement with its plan under it, and its uses, for the test's output.
std::string describePlans(const std::vector<platform::store::QueryPlan>& plans);

}  // namespace tandivo::test
