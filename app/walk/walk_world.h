#pragma once
// The World a screens walk plays on: deterministic, in a temporary folder of its own (never the member's
// data folder, removed with it), under the scheduling seed of TANDIVO_SEED when set, so that several walks
// run side by side; its phones speak Italian on Rome's time. prepare() brings it to what every area of the
// walk starts from, written on the World side: the cloud's rules, this build's minimum version, the side
// menu published as the root mode and the news page's sections and posts (news_walk_posts.h), whose like
// counts the World keeps (walk_like_counter.h). Made and used on the walk's thread.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace tandivo::app {

class WalkWorld {
public:
    WalkWorld();
    ~WalkWorld();
    WalkWorld(const WalkWorld&) = delete;
    WalkWorld& operator=(const WalkWorld&) = delete;

    // Answers "" or what could not be made or written.
    std::string prepare();
    // After prepare() answered "".
    platform::World& world() { return *world_; }

private:
    std::filesystem::path folder_;
    std::shared_ptr<platform::World> world_;
    platform::Subscription likes_;
};

}  // namespace tandivo::app
