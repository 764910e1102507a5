/*
 * Keeps one RuleSet per service name under a mutex. find() hands out a copy, so a later set()
 * replaces the stored rules without changing what a caller already holds.
 */
#include "platform/cloud/rules/service_rules.h"

#include <mutex>
#include <utility>

#include "platform/runtime/lock_ranks.h"

namespace platform::cloud {

ServiceRules::ServiceRules(World&) : mutex_(lock_rank::kLeaf, "ServiceRules") {}

void ServiceRules::set(const std::string& service, RuleSet rules) {
    std::lock_guard lock(mutex_);
    rules_.insert_or_assign(service, std::move(rules));
}

std::optional<RuleSet> ServiceRules::find(const std::string& service) const {
    std::lock_guard lock(mutex_);
    const auto it = rules_.find(service);
    return it == rules_.end() ? std::nullopt : std::optional<RuleSet>(it->second);
}

}  // namespace platform::cloud
