/*
 * Builds the walk's World in stages: the constructor makes only the folder, and prepare() creates
 * the World there and fills its database, stopping at the first failure with a text that names the
 * step. The destructor undoes this in reverse order.
 */
#include "app/walk/walk_world.h"

#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/walk/news_walk_posts.h"
#include "app/walk/walk_like_counter.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Environment.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/locale_settings.h"
#include "platform/runtime/world.h"

namespace tandivo::app {

WalkWorld::WalkWorld() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tandivo-screens-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern then holds the real path. On failure
    // folder_ stays empty, which prepare() reports and the destructor takes as nothing to remove.
    if (mkdtemp(pattern.data())) folder_ = pattern;
}

WalkWorld::~WalkWorld() {
    // Members would otherwise be destroyed only after this body, so the folder would go while they
    // still held the World. The like counter's subscription goes first because its observer uses
    // the World's server.
    likes_.reset();
    world_.reset();
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::string WalkWorld::prepare() {
    if (folder_.empty()) return "no temporary folder";
    platform::WorldOptions options;
    options.dataFolder = folder_ / "world";
    options.mode = platform::WorldOptions::Mode::Deterministic;
    // The tests play the walk under their scheduling seeds too.
    if (const char* seed = std::getenv("TANDIVO_SEED"); seed && *seed) options.seed = std::strtoull(seed, nullptr, 10);
    // The walk's phones are the community's: Italian, in Rome's time, whatever machine plays the walk.
    if (auto error = platform::LocaleSettings::setProcessDefaults({{"it-IT"}, "Europe/Rome"})) {
        return "language: " + error->text();
    }
    world_ = platform::World::create(options);
    if (auto error = MyTD_CloudRules::loadDatabaseRules(*world_)) return "rules: " + error->text();
    auto& server = world_->shared<platform::cloud::DatabaseServer>();
    if (auto error = server.setValue(std::string(kEnvironmentRootName) + "/public/APP_MIN_VERSION_ALLOWED", 105)) {
        return "minimum version: " + error->text();
    }
    const nlohmann::json mode = {{"details", {{"constantId", ARCHITECTURE_MODE}, {"value", "LATERAL_MENU"}}}};
    if (auto error = server.setValue(std::string(kEnvironmentRootName) + "/constants/" + ARCHITECTURE_MODE, mode)) {
        return "root mode: " + error->text();
    }
    if (std::string problem = writeNewsWalkPosts(*world_); !problem.empty()) return "news posts: " + problem;
    // Comes after the posts are written: the counter reacts to later commits only.
    if (std::string problem = countWalkLikes(*world_, likes_); !problem.empty()) return "like counts: " + problem;
    return "";
}

}  // namespace tandivo::app
