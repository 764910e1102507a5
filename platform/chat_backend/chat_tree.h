#pragma once
// Where the chat branch keeps things, as the backend's parts address them: paths joined from keys, and the
// members of a group node. No state; callable from any thread.
#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/path.h"

namespace platform::chat_backend {

// The keys joined with "/".
std::string chatPath(std::initializer_list<std::string> keys);
// The tenant's branch: apps/<tenant>.
std::string tenantRoot(const std::string& tenant);
// The location of keys under the tenant's branch, held parsed for the server's reads and writes of many
// locations at once (its writes check each key).
cloud::DatabasePath tenantNode(const std::string& tenant, std::initializer_list<std::string> keys);
// The user ids under "members" of a group node, in key order; none for anything else.
std::vector<std::string> groupMembers(const nlohmann::json& group);
bool isGroupMember(const nlohmann::json& group, const std::string& uid);

}  // namespace platform::chat_backend
