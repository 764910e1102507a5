/*
 * Publishes one process-wide record of SQL statements through an atomic pointer; add keeps the
 * first plan for each text, and used then folds costs into that entry, both under one lock.
 */
#include "platform/store/statement_plans.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "platform/runtime/failure.h"

namespace platform::store {
namespace {

std::atomic<StatementPlans*> current{nullptr};

}  // namespace

StatementPlans::StatementPlans() {
    StatementPlans* none = nullptr;
    if (!current.compare_exchange_strong(none, this)) reportFailure("StatementPlans: another record of plans is alive");
}

StatementPlans::~StatementPlans() { current.store(nullptr); }

StatementPlans* StatementPlans::active() { return current.load(); }

std::vector<QueryPlan> StatementPlans::plans() const {
    std::lock_guard hold(lock_);
    // The copy is made under the lock, so the caller's snapshot stays unaffected by later
    // recording.
    return plans_;
}

void StatementPlans::add(QueryPlan plan) {
    std::lock_guard hold(lock_);
    if (bySql_.contains(plan.sql)) return;
    // Must precede the push and the move: the size is still the new plan's index (0 for the
    // first), and plan.sql is still intact.
    bySql_.emplace(plan.sql, plans_.size());
    plans_.push_back(std::move(plan));
}

bool StatementPlans::knows(const std::string& sql) const {
    std::lock_guard hold(lock_);
    return bySql_.contains(sql);
}

void StatementPlans::used(const std::string& sql, uint64_t steps, uint64_t scanSteps, uint64_t sorts) {
    std::lock_guard hold(lock_);
    const auto found = bySql_.find(sql);
    if (found == bySql_.end()) return;
    StatementUses& uses = plans_[found->second].uses;
    ++uses.uses;
    // Peaks, not sums: uses of 3, 10 and 5 steps leave 10.
    uses.mostSteps = std::max(uses.mostSteps, steps);
    uses.mostScanSteps = std::max(uses.mostScanSteps, scanSteps);
    uses.mostSorts = std::max(uses.mostSorts, sorts);
}

}  // namespace platform::store
