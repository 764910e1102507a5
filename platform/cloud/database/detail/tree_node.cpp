/*
 * Converts JSON into immutable database nodes and back, and reads, replaces and compares values
 * within a tree of them. Written JSON enters through fromJson, whose recursion converts an
 * object's children before the object itself, so a failure at any depth comes back as an error and
 * no node. Changes go through nodeWithValueAt, which walks down with child and rebuilds upward
 * with withChild, a missing child standing as the null node. Objects are made by Node::object,
 * which turns an empty map into null, and that is what makes emptied ancestors disappear.
 */
#include "platform/cloud/database/detail/tree_node.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/key_order.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/utf8.h"
#include "platform/foundation/work_count.h"

namespace platform::cloud {
namespace {

Error invalidValue(const std::string& where, const std::string& why) {
    return databaseError(DatabaseError::InvalidArgument, "Invalid value at " + where + ": " + why);
}

// The root is written "/" and gets no second slash: "a" below "/" gives "/a", and "b" below that
// gives "/a/b".
std::string placeAt(const std::string& where, const std::string& key) {
    return (where == "/" ? std::string() : where) + "/" + key;
}

// Where the placeholders of a value lie, relative to it: the keys down to the one being converted.
struct Stamps {
    // A key is pushed before its child is converted and popped before the result is looked at, so
    // the trail is back at the parent on failure too.
    std::vector<std::string> trail;
    std::vector<DatabasePath>& found;
};

Result<NodePtr> convert(const nlohmann::json& json, int64_t timestampMs, const std::string& where, int depth, int maxDepth,
                        Stamps* stamps) {
    using R = Result<NodePtr>;
    // The value itself has depth 0, so with a limit of 32 a value 32 keys down passes and one 33
    // keys down is refused. The test comes before any descent, which bounds the recursion however
    // deep the JSON goes.
    if (depth > maxDepth) return R::failure(invalidValue(where, "nested more than " + std::to_string(maxDepth) + " levels deep"));
    switch (json.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return R::success(Node::null());
    case nlohmann::json::value_t::boolean:
        return R::success(Node::boolean(json.get<bool>()));
    case nlohmann::json::value_t::number_integer:
        return R::success(Node::integer(json.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned: {
        const auto value = json.get<uint64_t>();
        // The JSON parser hands out non-negative integers as unsigned. 9223372036854775807 still
        // fits and stays an Integer; 9223372036854775808 would turn negative in the cast, so it
        // becomes a Double.
        if (value <= static_cast<uint64_t>(INT64_MAX)) return R::success(Node::integer(static_cast<int64_t>(value)));
        return R::success(Node::real(static_cast<double>(value)));
    }
    case nlohmann::json::value_t::number_float: {
        const double value = json.get<double>();
        // JSON has no notation for infinity or NaN, and nlohmann would write either out as null.
        if (!std::isfinite(value)) return R::failure(invalidValue(where, "numbers must be finite"));
        return R::success(Node::real(value));
    }
    case nlohmann::json::value_t::string: {
        const auto& text = json.get_ref<const std::string&>();
        // By default nlohmann throws when it dumps malformed UTF-8, so text is checked on its way
        // in.
        if (!isUtf8(text)) return R::failure(invalidValue(where, "text must be UTF-8"));
        return R::success(Node::text(text));
    }
    case nlohmann::json::value_t::binary:
        return R::failure(invalidValue(where, "binary values are not supported"));
    case nlohmann::json::value_t::array: {
        TreeChildMap::Entries children;
        children.reserve(json.size());
        for (size_t index = 0; index < json.size(); ++index) {
            std::string key = std::to_string(index);
            if (stamps) stamps->trail.push_back(key);
            auto child = convert(json[index], timestampMs, placeAt(where, key), depth + 1, maxDepth, stamps);
            if (stamps) stamps->trail.pop_back();
            if (!child.ok()) return child;
            // A null element leaves a gap and does not shift the later ones: ["a",null,"c"]
            // becomes the keys "0" and "2", which toJson turns back into the same array.
            if (!(*child.value)->isNull()) children.emplace_back(std::move(key), std::move(*child.value));
        }
        return R::success(Node::object(TreeChildMap::fromEntries(std::move(children))));
    }
    case nlohmann::json::value_t::object: {
        // An object with this key is either exactly the placeholder or refused, never stored:
        // {".sv":"timestamp","x":1} fails because of its second key.
        if (json.contains(".sv")) {
            if (isTimestampPlaceholder(json)) {
                // The trail is copied as it stands. It is empty when the whole value is the
                // placeholder.
                if (stamps) stamps->found.emplace_back(stamps->trail);
                return R::success(Node::integer(timestampMs));
            }
            // Nothing in this object has been checked for UTF-8 yet, so bad bytes are replaced;
            // the default handler would throw while the error is being built.
            const std::string shown = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return R::failure(invalidValue(where, "unknown server value placeholder " + shown));
        }
        TreeChildMap::Entries children;
        children.reserve(json.size());
        for (const auto& [key, value] : json.items()) {
            if (auto error = validateKey(key)) return R::failure(invalidValue(where, error->description));
            if (stamps) stamps->trail.push_back(key);
            auto child = convert(value, timestampMs, placeAt(where, key), depth + 1, maxDepth, stamps);
            if (stamps) stamps->trail.pop_back();
            if (!child.ok()) return child;
            if (!(*child.value)->isNull()) children.emplace_back(key, std::move(*child.value));
        }
        return R::success(Node::object(TreeChildMap::fromEntries(std::move(children))));
    }
    }
    return R::failure(invalidValue(where, "unsupported value"));
}

// Objects whose keys are all integers 0...n with at most half of the slots missing read back as arrays.
std::optional<size_t> arrayLength(const TreeChildMap& children) {
    int64_t largest = -1;
    for (auto it = children.begin(); !it.done(); it.next()) {
        const auto number = integerKey(it.key());
        if (!number || *number < 0) return std::nullopt;
        largest = std::max<int64_t>(largest, *number);
    }
    const auto length = static_cast<size_t>(largest + 1);
    // Keys 0 and 3 need 4 slots for 2 children and pass. A lone key 2 needs 3 slots for 1 child
    // and stays an object, so a single large key cannot swell into a huge array.
    if (length > 2 * children.size()) return std::nullopt;
    return length;
}

}  // namespace

const NodePtr& Node::null() {
    static const NodePtr node = std::make_shared<const Node>(Token{}, std::monostate{});
    return node;
}

// The argument's type picks the variant's alternative, and kind() is that alternative's index, so
// the order of Kind and of the variant's types must stay the same.
NodePtr Node::boolean(bool value) { return std::make_shared<const Node>(Token{}, value); }
NodePtr Node::integer(int64_t value) { return std::make_shared<const Node>(Token{}, value); }
NodePtr Node::real(double value) { return std::make_shared<const Node>(Token{}, value); }
NodePtr Node::text(std::string value) { return std::make_shared<const Node>(Token{}, std::move(value)); }

NodePtr Node::object(TreeChildMap children) {
    if (children.empty()) return null();
    return std::make_shared<const Node>(Token{}, std::move(children));
}

Result<NodePtr> Node::fromJson(const nlohmann::json& json, int64_t timestampMs, int maxDepth) {
    return convert(json, timestampMs, "/", 0, maxDepth, nullptr);
}

Result<NodePtr> Node::fromJson(const nlohmann::json& json, int64_t timestampMs, std::vector<DatabasePath>& timestamps) {
    // Found paths are appended to the caller's list, which is not cleared first.
    Stamps stamps{{}, timestamps};
    return convert(json, timestampMs, "/", 0, kMaxValueDepth, &stamps);
}

nlohmann::json Node::toJson() const {
    switch (kind()) {
    case Kind::Null: return nullptr;
    case Kind::Boolean: return booleanValue();
    case Kind::Integer: return integerValue();
    case Kind::Double: return std::get<double>(value_);
    case Kind::Text: return textValue();
    case Kind::Object: break;
    }
    const TreeChildMap& map = children();
    if (const auto length = arrayLength(map)) {
        nlohmann::json array = nlohmann::json::array();
        // A gap has no child, so child answers the null node and the slot is written as null.
        for (size_t index = 0; index < *length; ++index) array.push_back(child(std::to_string(index))->toJson());
        return array;
    }
    nlohmann::json object = nlohmann::json::object();
    // nlohmann's default object sorts its keys as strings, so the database's key order does not
    // carry over into the JSON.
    for (auto it = map.begin(); !it.done(); it.next()) object[it.key()] = it.value()->toJson();
    return object;
}

double Node::numberValue() const {
    return kind() == Kind::Integer ? static_cast<double>(integerValue()) : std::get<double>(value_);
}

const TreeChildMap& Node::children() const {
    // Leaves share this one empty map, so the returned reference is valid for them too; for an
    // object it lives as long as the node.
    static const TreeChildMap empty;
    const auto* map = std::get_if<TreeChildMap>(&value_);
    return map ? *map : empty;
}

NodePtr Node::child(std::string_view key) const {
    const auto* found = children().find(key);
    return found ? *found : null();
}

NodePtr Node::withChild(const std::string& key, const NodePtr& childNode) const {
    const TreeChildMap& map = children();
    // A leaf has no children to start from, so its own value is dropped when a child is set under
    // it.
    return object(childNode->isNull() ? map.without(key) : map.with(key, childNode));
}

bool Node::equal(const NodePtr& a, const NodePtr& b) {
    countWork(Work::NodesCompared);
    if (a == b) return true;
    // Numbers are settled before the kinds are compared, so that Integer 1 equals Double 1.0.
    if (a->isNumber() && b->isNumber()) {
        // Two integers are compared exactly: as doubles, 9007199254740993 and 9007199254740992
        // would come out equal.
        if (a->kind() == Kind::Integer && b->kind() == Kind::Integer) return a->integerValue() == b->integerValue();
        return a->numberValue() == b->numberValue();
    }
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
    case Kind::Null: return true;
    case Kind::Boolean: return a->booleanValue() == b->booleanValue();
    case Kind::Text: return a->textValue() == b->textValue();
    case Kind::Object: break;
    default: return false;
    }
    const TreeChildMap& left = a->children();
    const TreeChildMap& right = b->children();
    if (left.sameAs(right)) return true;
    // The walk below tests only the left iterator for its end, so the sizes must match before it
    // starts.
    if (left.size() != right.size()) return false;
    for (auto l = left.begin(), r = right.begin(); !l.done(); l.next(), r.next()) {
        if (l.key() != r.key() || !equal(l.value(), r.value())) return false;
    }
    return true;
}

NodePtr nodeAt(const NodePtr& node, const DatabasePath& path, size_t from) {
    NodePtr current = node;
    for (size_t index = from; index < path.size(); ++index) {
        // A leaf on the way has an empty map, so a path leading through it ends at the null node.
        const auto* found = current->children().find(path.key(index));
        if (!found) return Node::null();
        current = *found;
    }
    return current;
}

NodePtr nodeWithValueAt(const NodePtr& root, const DatabasePath& path, const NodePtr& value, size_t from) {
    if (from >= path.size()) return value;
    const std::string& key = path.key(from);
    // Each level is rebuilt from its new child on the way back up. With {"a":{"b":1}} and null at
    // a/b, removing b leaves a empty and thus null, which removes a from the root in turn.
    return root->withChild(key, nodeWithValueAt(root->child(key), path, value, from + 1));
}

bool isTimestampPlaceholder(const nlohmann::json& value) {
    // The order matters: on a const object, operator[] with an absent key is undefined, so
    // contains has to come first.
    return value.is_object() && value.size() == 1 && value.contains(".sv") && value[".sv"] == "timestamp";
}

}  // namespace platform::cloud
