#include "platform/chat_backend/chat_accounts.h"

#include "platform/cloud/auth/server.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {

std::set<std::string> accountIds(World& world) {
    std::set<std::string> ids;
    for (const auto& account : world.shared<cloud::AuthServer>().accounts()) ids.insert(account.uid);
    return ids;
}

bool isAccount(World& world, const std::string& uid) { return accountIds(world).contains(uid); }

}  // namespace platform::chat_backend
