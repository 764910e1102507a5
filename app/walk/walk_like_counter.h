#pragma once
// The cloud's like count of the walk's posts, kept on the World side as the community's server keeps it (the
// application only reads posts/<post>/counters/counter_likes): each member's like mark set or taken back on a
// post moves that count by one, so a liked post's heart and count agree once the phone has the post again.
#include <string>

#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace tandivo::app {

// Counts on the database server's observer queue while counting lives (drop it before the World); answers
// "" or why it could not start.
std::string countWalkLikes(platform::World& world, platform::Subscription& counting);

}  // namespace tandivo::app
