#pragma once
// The rule sets of World services that live outside the cloud library (the video hub's admissions), each
// under its service's name: whoever loads the application's rules sets them here without linking those
// services, and each service reads its own at every decision. A World service
// (world.shared<ServiceRules>()); thread-safe, any thread.
#include <map>
#include <optional>
#include <string>

#include "platform/cloud/rules/rules.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {
class World;
}

namespace platform::cloud {

// The video hub's: ".read" at "sessions/<conversation>/<session>" admits a member to a conversation's session.
inline constexpr const char* kVideoServiceRules = "video";

class ServiceRules {
public:
    explicit ServiceRules(World& world);
    ServiceRules(const ServiceRules&) = delete;
    ServiceRules& operator=(const ServiceRules&) = delete;

    void set(const std::string& service, RuleSet rules);
    // The service's rules, or nothing when none were set (the service then decides without rules).
    std::optional<RuleSet> find(const std::string& service) const;

private:
    mutable RankedMutex mutex_;
    std::map<std::string, RuleSet> rules_;  // by service; guarded by mutex_
};

}  // namespace platform::cloud
