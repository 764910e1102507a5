#pragma once
// The four observers a root screen keeps for its whole life: a new post and a recount of the unread
// counters refresh its badges, a log-out and a raised minimum version put the log-in screen over it. Each
// delivery hops to the Device's main queue; the actions should capture their root weakly. Owned by the
// root (a member); made and destroyed on the main queue.
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/subscription.h"

namespace tandivo {

class RootObservers {
public:
    struct Actions {
        std::function<void()> updateBadges;
        std::function<void()> loggedOut;
        // The published minimum version as the event carries it.
        std::function<void(const nlohmann::json& minimumVersion)> versionUpdated;
    };

    RootObservers() = default;
    explicit RootObservers(Actions actions);

    // The actions of a root: its badge refresh, and its showLoginScreen (forced) and checkVersion.
    template <class Root>
    static RootObservers of(std::weak_ptr<Root> root, void (Root::*updateBadges)()) {
        return RootObservers(Actions{
            [root, updateBadges] {
                if (auto shown = root.lock()) ((*shown).*updateBadges)();
            },
            [root] {
                if (auto shown = root.lock()) shown->showLoginScreen(true);
            },
            [root](const nlohmann::json& minimumVersion) {
                if (auto shown = root.lock()) shown->checkVersion(minimumVersion);
            },
        });
    }

private:
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace tandivo
