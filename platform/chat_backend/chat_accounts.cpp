/*
 * Asks the World's shared authentication server directly and keeps no account list of its own.
 */
#include "platform/chat_backend/chat_accounts.h"

#include "platform/cloud/auth/server.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {

bool isAccount(World& world, const std::string& uid) { return world.shared<cloud::AuthServer>().hasAccount(uid); }

}  // namespace platform::chat_backend
