#include "platform/chat_backend/chat_commit_handler.h"

#include <nlohmann/json.hpp>

#include "platform/chat_backend/chat_node_change.h"
#include "platform/chat_backend/chat_tree.h"

namespace platform::chat_backend {
namespace {

using nlohmann::json;

// Depths of the records, counted in keys from the root: apps/<tenant>/users/<uid>/<kind>/<conv>[/<id>].
constexpr size_t kGroupDepth = 4;
constexpr size_t kUserRecordDepth = 6;
constexpr size_t kMessageDepth = 7;

bool isFalse(const json& value) {
    return value.is_boolean() && !value.get<bool>();
}

}  // namespace

void ChatCommitHandler::committed(const cloud::DatabaseCommit& commit) {
    if (commit.worldSide) return;
    for (const auto& change : commit.changes) changed(change);
}

void ChatCommitHandler::changed(const cloud::DatabaseCommit::Change& change) {
    for (const auto& node : nodesAtDepth(change, kGroupDepth)) {
        if (node.keys[2] != "groups") continue;
        groups_.mainChanged(node.keys[1], node.keys[3], node.before, node.after);
        // The commit shows the members it touched on either side: a difference is a join, a leave or a removal.
        if (groupMembers(node.before) != groupMembers(node.after)) delivery_.membersChanged(node.keys[1], node.keys[3]);
    }
    for (const auto& node : nodesAtDepth(change, kUserRecordDepth)) {
        if (node.keys[2] != "users") continue;
        const std::string& tenant = node.keys[1];
        const std::string& user = node.keys[3];
        const std::string& kind = node.keys[4];
        if (kind == "conversations") {
            // The engine's only sign of reading: the member clears "is_new" of the row.
            if (node.before.is_object() && isFalse(childOf(node.after, "is_new")) &&
                !isFalse(childOf(node.before, "is_new"))) {
                delivery_.seen(tenant, user, node.keys[5]);
            }
        } else if (kind == "groups") {
            const json name = childOf(node.after, "name");
            if (name.is_string() && name != childOf(node.before, "name"))
                groups_.copyRenamed(tenant, user, node.keys[5], name);
        }
    }
    for (const auto& node : nodesAtDepth(change, kMessageDepth)) {
        if (node.keys[2] != "users" || node.keys[4] != "messages") continue;
        const std::string& tenant = node.keys[1];
        if (node.whole && node.before.is_null()) {
            delivery_.deliver(tenant, node.keys[3], node.keys[5], node.keys[6], true);
        } else if (const json before = childOf(node.before, "status");
                   childOf(node.after, "status") == ChatMessageDelivery::kReceiptStatus &&
                   before != ChatMessageDelivery::kReceiptStatus) {
            // A later write into a message counts for nothing else.
            delivery_.received(tenant, node.keys[3], node.keys[5], node.keys[6], before.is_number() ? before.get<int>() : 0);
        }
    }
}

void ChatCommitHandler::recover(const json& tenants) {
    if (!tenants.is_object()) return;
    for (const auto& tenant : tenants.items()) delivery_.deliverPending(tenant.key());
}

}  // namespace platform::chat_backend
