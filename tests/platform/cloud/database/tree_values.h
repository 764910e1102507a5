#pragma once
// Paths written as text and nodes written as JSON, for the tests of the database's own parts; each must be
// valid (a test that wants a refusal parses it itself).
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"

namespace tandivo::test {

inline platform::cloud::DatabasePath path(std::string_view text) {
    return *platform::cloud::DatabasePath::parse(text).value;
}

inline platform::cloud::NodePtr node(const nlohmann::json& value) {
    return *platform::cloud::Node::fromJson(value, 0).value;
}

}  // namespace tandivo::test
