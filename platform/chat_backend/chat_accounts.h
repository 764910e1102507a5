#pragma once
// The World's accounts as the backend's parts ask about them: who may receive a group's messages, and which
// ids a group may not take. Reads the authentication server each time; callable from any thread.
#include <set>
#include <string>

namespace platform {
class World;
}

namespace platform::chat_backend {

// The user ids of every account of the World.
std::set<std::string> accountIds(World& world);
bool isAccount(World& world, const std::string& uid);

}  // namespace platform::chat_backend
