#pragma once
// One node of the chat branch as a commit changed it, at the depth where the backend reads its records (a
// message, a conversation row, a group): a commit reports the paths it wrote, which may lie above the node
// (a whole user set at once) or below it (one field). A value record, with the function that cuts a commit's
// change into such nodes; no state, callable from any thread.
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/commit.h"

namespace platform::chat_backend {

struct ChatNodeChange {
    std::vector<std::string> keys;  // the node's path, keys from the root
    // The node before and after the commit. When the commit wrote below the node, only what it wrote is
    // there (nested under its keys), and whole is false.
    nlohmann::json before;
    nlohmann::json after;
    bool whole = true;
};

// The nodes depth keys deep that change touched, each once.
std::vector<ChatNodeChange> nodesAtDepth(const cloud::DatabaseCommit::Change& change, size_t depth);

// The child of an object value under key; null for a missing key or a value that is no object.
nlohmann::json childOf(const nlohmann::json& value, const std::string& key);

}  // namespace platform::chat_backend
