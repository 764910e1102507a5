#pragma once
// A statement and SQLite's plan for it: the detail lines of EXPLAIN QUERY PLAN in their order
// ("SEARCH ... USING INDEX ... (a=? AND b>?)", "SCAN ...", "USE TEMP B-TREE FOR ORDER BY"), and what its uses
// cost by SQLite's own counters (sqlite3_stmt_status), which see every row a use visited whatever the plan says.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::store {

struct StatementUses {
    uint64_t uses = 0;
    uint64_t mostSteps = 0;      // steps of SQLite's virtual machine in the costliest use (a few per row visited)
    uint64_t mostScanSteps = 0;  // rows a full scan of a table or index stepped to, in the use that stepped most
    uint64_t mostSorts = 0;      // sorts in a temporary tree, in the use that sorted most
};

struct QueryPlan {
    std::string sql;
    std::vector<std::string> steps;
    StatementUses uses;
};

}  // namespace platform::store
