#pragma once
// A statement and SQLite's plan for it: the detail lines of EXPLAIN QUERY PLAN in their order
// ("SEARCH ... USING INDEX ... (a=? AND b>?)", "SCAN ...", "USE TEMP B-TREE FOR ORDER BY").
#include <string>
#include <vector>

namespace platform::store {

struct QueryPlan {
    std::string sql;
    std::vector<std::string> steps;
};

}  // namespace platform::store
