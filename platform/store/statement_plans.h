#pragma once
// A record of every statement the process's SQLite connections prepare or use while it lives, each with SQLite's
// plan for it on the connection (its schema) that prepared it and what its uses while it lives cost by SQLite's
// own counters: for tests that read how every statement of every store reaches its rows, and how many it
// visits. One at a time per process; connections on any thread record into it.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/store/query_plan.h"

namespace platform::store {

class StatementPlans {
public:
    StatementPlans();
    ~StatementPlans();
    StatementPlans(const StatementPlans&) = delete;
    StatementPlans& operator=(const StatementPlans&) = delete;

    // Each distinct statement text with its plan and its uses, in the order first prepared.
    std::vector<QueryPlan> plans() const;

private:
    friend class SqliteConnection;
    // The recorder alive now, or none.
    static StatementPlans* active();
    // Keeps plan unless its statement is kept already.
    void add(QueryPlan plan);
    bool knows(const std::string& sql) const;
    // One use of the statement sql (kept) ended, having cost that many steps, full-scan steps and sorts.
    void used(const std::string& sql, uint64_t steps, uint64_t scanSteps, uint64_t sorts);

    // Not ranked: taken under any store's own lock (those of the chat stores rank as leaves), and nothing is
    // called while it is held.
    mutable std::mutex lock_;
    std::vector<QueryPlan> plans_;                    // guarded by lock_
    std::unordered_map<std::string, size_t> bySql_;  // positions in plans_; guarded by lock_
};

}  // namespace platform::store
