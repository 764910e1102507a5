#pragma once
// The World's accounts as the backend's parts ask about them: who may receive a group's messages, and which
// ids a group may not take. Reads the authentication server each time; callable from any thread.
#include <string>

namespace platform {
class World;
}

namespace platform::chat_backend {

// Whether uid is the user id of an account of the World: one look-up, however many accounts there are.
bool isAccount(World& world, const std::string& uid);

}  // namespace platform::chat_backend
