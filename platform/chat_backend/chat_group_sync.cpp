#include "platform/chat_backend/chat_group_sync.h"

#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/chat_backend/chat_accounts.h"
#include "platform/chat_backend/chat_tree.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {

using nlohmann::json;

void ChatGroupSync::mainChanged(const std::string& tenant, const std::string& group, const json& before,
                                const json& after) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const std::string mainPath = chatPath({tenantRoot(tenant), "groups", group});
    const json main = database.value(mainPath);
    // A group under an account's id would share that member's conversation and photo paths. The rules admit
    // no id an account gets at sign-up; one minted for an account could still match, and the group goes
    // before it reaches anyone (the backend hears only members' commits, not this removal of its own).
    if (main.is_object() && isAccount(world_, group)) {
        systemLog("ChatBackendService: group " + group + " takes an account's id; removed");
        if (auto error = database.setValue(mainPath, nullptr)) systemLog("ChatBackendService: not removed: " + error->description);
        return;
    }
    const auto current = groupMembers(main);
    // Everyone who was or is a member: the commit may show only the member it took out.
    std::set<std::string> everyone(current.begin(), current.end());
    for (const json* side : {&before, &after}) {
        if (!side->is_object() || !side->contains("members") || !(*side)["members"].is_object()) continue;
        for (const auto& item : (*side)["members"].items()) everyone.insert(item.key());
    }
    // A group gone takes its copies along; otherwise every copy, a former member's too, is the main node, handed
    // once for all of them.
    const auto copy = std::make_shared<const json>(main.is_object() ? main : json());
    cloud::DatabaseServer::SharedPuts changes;
    for (const auto& member : everyone) changes.emplace_back(tenantNode(tenant, {"users", member, "groups", group}), copy);
    if (changes.empty()) return;
    if (auto error = database.update(changes)) {
        systemLog("ChatBackendService: group " + group + " did not reach its members: " + error->description);
    }
}

void ChatGroupSync::copyRenamed(const std::string& tenant, const std::string& member, const std::string& group,
                                const std::string& name) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const json main = database.value(chatPath({tenantRoot(tenant), "groups", group}));
    if (!main.is_object() || main.value("owner", json()) != member || main.value("name", json()) == name) return;
    const auto renamed = std::make_shared<const json>(name);
    cloud::DatabaseServer::SharedPuts changes = {{tenantNode(tenant, {"groups", group, "name"}), renamed}};
    for (const auto& each : groupMembers(main)) changes.emplace_back(tenantNode(tenant, {"users", each, "groups", group, "name"}), renamed);
    if (auto error = database.update(changes)) {
        systemLog("ChatBackendService: the new name of group " + group + " was not spread: " + error->description);
    }
}

}  // namespace platform::chat_backend
