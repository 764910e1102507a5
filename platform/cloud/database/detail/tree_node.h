#pragma once
// One value of the database tree: null, boolean, 64-bit integer, double, text or object. Nodes are immutable and
// shared between versions of the tree (see TreeChildMap), so handing one out costs nothing and a write copies
// only its path. An object always has children: an object left empty is null. JSON appears only in fromJson and
// toJson, at the edge. Safe on any thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/detail/tree_child_map.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/error.h"

namespace platform::cloud {

// Deepest nesting a written value may have; deeper values are refused rather than recursed into. A stored tree
// (a value under a path of at most kMaxPathDepth keys) is at most kMaxTreeDepth deep.
inline constexpr int kMaxValueDepth = 32;
inline constexpr int kMaxTreeDepth = kMaxValueDepth + static_cast<int>(kMaxPathDepth);

class Node {
public:
    enum class Kind { Null, Boolean, Integer, Double, Text, Object };

    static const NodePtr& null();
    static NodePtr boolean(bool value);
    static NodePtr integer(int64_t value);
    static NodePtr real(double value);
    static NodePtr text(std::string value);
    // Null when children is empty.
    static NodePtr object(TreeChildMap children);

    // Converts a written value. Keys are checked, nulls and empty objects vanish, arrays become objects keyed
    // "0", "1", ..., and the server-timestamp placeholder {".sv":"timestamp"} becomes timestampMs. InvalidArgument
    // (nothing converted) for a bad key, an unknown placeholder, a number that is not finite or nesting deeper
    // than kMaxValueDepth.
    static Result<NodePtr> fromJson(const nlohmann::json& json, int64_t timestampMs, int maxDepth = kMaxValueDepth);
    // The same, adding to timestamps where the value held placeholders (paths relative to the value).
    static Result<NodePtr> fromJson(const nlohmann::json& json, int64_t timestampMs, std::vector<DatabasePath>& timestamps);
    // Objects whose keys are all small non-negative integers with few gaps come back as arrays, as written.
    nlohmann::json toJson() const;

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Double; }

    bool booleanValue() const { return std::get<bool>(value_); }
    int64_t integerValue() const { return std::get<int64_t>(value_); }
    // Integers as doubles too.
    double numberValue() const;
    const std::string& textValue() const { return std::get<std::string>(value_); }
    // Empty for every kind but Object.
    const TreeChildMap& children() const;

    // The child under key, or the null node.
    NodePtr child(std::string_view key) const;
    // This node with the child under key replaced (removed when child is null); a leaf becomes an object.
    NodePtr withChild(const std::string& key, const NodePtr& child) const;

    // Same value, compared by content (numbers by value; shared versions compare in O(1)).
    static bool equal(const NodePtr& a, const NodePtr& b);

private:
    struct Token {};

public:
    template <class T>
    Node(Token, T value) : value_(std::move(value)) {}

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, TreeChildMap> value_;
};

// The node at path below node (from the path's key at index `from` on), or the null node.
NodePtr nodeAt(const NodePtr& node, const DatabasePath& path, size_t from = 0);
// root with the node at path replaced by value; ancestors left empty by a null value vanish too.
NodePtr nodeWithValueAt(const NodePtr& root, const DatabasePath& path, const NodePtr& value, size_t from = 0);

// Whether value is the server-timestamp placeholder object.
bool isTimestampPlaceholder(const nlohmann::json& value);

}  // namespace platform::cloud
