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
    return plans_;
}

void StatementPlans::add(QueryPlan plan) {
    std::lock_guard hold(lock_);
    const bool known = std::any_of(plans_.begin(), plans_.end(), [&](const QueryPlan& kept) { return kept.sql == plan.sql; });
    if (!known) plans_.push_back(std::move(plan));
}

}  // namespace platform::store
