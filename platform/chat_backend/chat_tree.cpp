/*
 * Builds the paths of the chat branch, as joined text or as a DatabasePath made from separate
 * keys, and reads the members out of a group node.
 */
#include "platform/chat_backend/chat_tree.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace platform::chat_backend {

std::string chatPath(std::initializer_list<std::string> keys) {
    std::string path;
    for (const auto& key : keys) path += (path.empty() ? "" : "/") + key;
    return path;
}

std::string tenantRoot(const std::string& tenant) {
    return chatPath({"apps", tenant});
}

cloud::DatabasePath tenantNode(const std::string& tenant, std::initializer_list<std::string> keys) {
    std::vector<std::string> all = {"apps", tenant};
    all.insert(all.end(), keys);
    return cloud::DatabasePath(std::move(all));
}

std::vector<std::string> groupMembers(const nlohmann::json& group) {
    std::vector<std::string> members;
    // The order matters: a const json must not be indexed with a missing key, so contains comes
    // before the lookup.
    if (!group.is_object() || !group.contains("members") || !group["members"].is_object()) return members;
    for (const auto& item : group["members"].items()) {
        if (!item.value().is_null()) members.push_back(item.key());
    }
    return members;
}

bool isGroupMember(const nlohmann::json& group, const std::string& uid) {
    // Goes through groupMembers so that both agree on who counts: an id whose value is null is no
    // member.
    const auto members = groupMembers(group);
    return std::find(members.begin(), members.end(), uid) != members.end();
}

}  // namespace platform::chat_backend
