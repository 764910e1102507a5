#pragma once
// A record of every statement the process's SQLite connections prepare while it lives, each with SQLite's
// plan for it on the connection (its schema) that prepared it: for tests that read how every statement of
// every store reaches its rows. One at a time per process; connections on any thread record into it.
#include <mutex>
#include <string>
#include <vector>

#include "platform/store/query_plan.h"

namespace platform::store {

class StatementPlans {
public:
    StatementPlans();
    ~StatementPlans();
    StatementPlans(const StatementPlans&) = delete;
    StatementPlans& operator=(const StatementPlans&) = delete;

    // Each distinct statement text with its plan, in the order first prepared.
    std::vector<QueryPlan> plans() const;

private:
    friend class SqliteConnection;
    // The recorder alive now, or none.
    static StatementPlans* active();
    // Keeps plan unless its statement is kept already.
    void add(QueryPlan plan);

    // Not ranked: taken under any store's own lock (those of the chat stores rank as leaves), and nothing is
    // called while it is held.
    mutable std::mutex lock_;
    std::vector<QueryPlan> plans_;  // guarded by lock_
};

}  // namespace platform::store
