/*
 * Watches commits under the users branch and turns each into a net move per post, which it adds to
 * that post's stored like counter. A recursive search finds the marks at whatever level a change
 * was written, run once on the value after it and once on the value before.
 */
#include "app/walk/walk_like_counter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Environment.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/world.h"

namespace tandivo::app {
namespace {

// The keys of a member's mark of a post below the environment root: users/<uid>/private/posts/<post>/like.
constexpr size_t kMarkDepth = 6;

// Adds step for each post marked liked inside value, which sits at keys.
void countLiked(std::vector<std::string>& keys, const nlohmann::json& value, int step, std::map<std::string, int>& moves) {
    // Leaves branches that cannot hold a mark as early as their keys show it, so a write of a
    // whole member record does not walk unrelated data.
    const size_t depth = keys.size();
    if ((depth > 2 && keys[2] != "private") || (depth > 3 && keys[3] != "posts")) return;
    if (depth == kMarkDepth) {
        // Only the exact string "YES" counts; keys[4] is the post's id.
        if (keys[5] == "like" && value == "YES") moves[keys[4]] += step;
        return;
    }
    if (!value.is_object()) return;
    for (const auto& [key, child] : value.items()) {
        keys.push_back(key);
        countLiked(keys, child, step, moves);
        keys.pop_back();
    }
}

}  // namespace

std::string countWalkLikes(platform::World& world, platform::Subscription& counting) {
    auto& server = world.shared<platform::cloud::DatabaseServer>();
    const std::string root = kEnvironmentRootName;
    auto observed = server.observeCommits(root + "/users", [&server, root](const platform::cloud::DatabaseCommit& commit) {
        std::map<std::string, int> moves;
        for (const auto& change : commit.changes) {
            auto path = platform::cloud::DatabasePath::parse(change.path);
            if (!path.ok() || path.value->isRoot()) continue;
            // Drops the environment root, the first key, so that the depths match kMarkDepth.
            std::vector<std::string> keys(path.value->keys().begin() + 1, path.value->keys().end());
            countLiked(keys, change.after, 1, moves);
            // A mark that is "YES" on both sides cancels to 0; one newly set gives 1, one taken
            // back gives -1.
            countLiked(keys, change.before, -1, moves);
        }
        for (const auto& [postId, move] : moves) {
            const std::string post = root + "/posts/" + postId;
            // Without this check, a like on a post that is not stored would create a record
            // holding nothing but a counter.
            if (move == 0 || server.value(post).is_null()) continue;
            const nlohmann::json stored = server.value(post + "/counters/counter_likes");
            const int64_t count = stored.is_number_integer() ? stored.get<int64_t>() : 0;
            // A missing or non-integer counter starts from 0, and the result never drops below it:
            // 0 with a move of -1 stays 0.
            if (auto error = server.setValue(post + "/counters/counter_likes", std::max<int64_t>(0, count + move))) {
                platform::systemLog("walk: the likes of " + postId + " not counted: " + error->text());
            }
        }
    });
    if (!observed.ok()) return observed.error->text();
    // The caller's subscription keeps the observer alive after this function returns; on failure
    // it is left untouched.
    counting = std::move(*observed.value);
    return "";
}

}  // namespace tandivo::app
