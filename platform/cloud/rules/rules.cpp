/*
 * Turns rules written as JSON into a tree of nodes, one per path key, and answers from that tree
 * whether a request may read or write and which indexes are declared. Parsing recurses through the
 * JSON and stops at the first error, naming where it occurred. An access check walks from the root
 * along the request's path, looking for a condition that grants it; a granted write that carries
 * its resulting data must then also pass the ".validate" conditions. Both walks build up the
 * location and the $variables as they descend, so a condition sees the bindings made above it.
 */
#include "platform/cloud/rules/rules.h"

#include <algorithm>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "platform/cloud/rules/detail/expression.h"

namespace platform::cloud {

// ---- The rule tree ----

struct RuleSet::Tree {
    // An absent read or write rule and a false one act alike: the walk just goes on. For validate
    // they differ: absent passes, false refuses.
    std::optional<RuleExpression> read;
    std::optional<RuleExpression> write;
    std::optional<RuleExpression> validate;
    bool validatesBelow = false;  // a ".validate" here or somewhere below
    std::vector<std::string> indexOn;  // child paths ("a/b"), ".value" for the children's own values
    std::map<std::string, std::shared_ptr<Tree>> children;
    std::string wildcard;  // "$name" of the wildcard child, or ""
    // Tried only when no entry in children matches the key, so a literal name beats the wildcard.
    std::shared_ptr<Tree> wildcardChild;
};

namespace {

Error ruleError(const std::string& where, const std::string& why) {
    return databaseError(DatabaseError::InvalidArgument, "Invalid rules at " + where + ": " + why);
}

// One child path or a list of them; each is kept as its keys joined by "/".
OptionalError parseIndexOn(const nlohmann::json& value, const std::string& where, std::vector<std::string>& indexOn) {
    // A lone string becomes a list of one, so "a/b" and ["a/b"] take the same path below.
    const nlohmann::json list = value.is_string() ? nlohmann::json::array({value}) : value;
    if (!list.is_array()) return ruleError(where, "an index is a child path or a list of them");
    for (const auto& entry : list) {
        if (!entry.is_string()) return ruleError(where, "an index is a child path or a list of them");
        const auto& text = entry.get_ref<const std::string&>();
        if (text == ".value") {
            indexOn.push_back(text);
            continue;
        }
        auto keys = RuleSet::splitPath(text);
        std::string joined;
        for (const auto& key : keys) {
            // The null character needs its own search, because the set of characters is a C string
            // and would end at it.
            if (key.empty() || key.find_first_of(".#$[]") != std::string::npos || key.find('\0') != std::string::npos)
                return ruleError(where, "\"" + text + "\" is not a child path");
            joined += (joined.empty() ? "" : "/") + key;
        }
        // Splitting drops empty keys, so "" and "/" both arrive here with nothing joined.
        if (joined.empty()) return ruleError(where, "an index names a child path");
        indexOn.push_back(joined);
    }
    return std::nullopt;
}

// key as an error shows it: quoted, with control characters escaped.
std::string quoted(const std::string& key) { return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Why a location's key (a wildcard's without its "$") can never match a stored key, or "".
std::string keyProblem(std::string_view key) {
    if (key.empty()) return "a key is never empty";
    for (const char c : key) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be -61 there,
        // count as below 0x20 and get the key refused.
        if (std::string_view(".#$[]/").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "a key holds none of . # $ [ ] / or control characters";
        }
    }
    return "";
}

// Fills tree from one JSON object and recurses for each child. On an error the tree is left half
// filled, so the caller must drop it. Depth is 0 for the value of "rules", and where is "" there,
// which makes errors read "/users/$uid".
OptionalError parseTree(const nlohmann::json& json, const std::string& where, int depth, RuleSet::Tree& tree) {
    if (!json.is_object()) return ruleError(where, "expected an object");
    if (depth > RuleSet::kMaxDepth) {
        return ruleError(where, "nested more than " + std::to_string(RuleSet::kMaxDepth) + " levels deep");
    }
    for (const auto& [key, value] : json.items()) {
        const std::string here = where + "/" + key;
        if (key == ".read" || key == ".write" || key == ".validate") {
            std::optional<RuleExpression> expr;
            if (value.is_boolean()) {
                expr = RuleExpression::constant(value.get<bool>());
            } else if (value.is_string()) {
                std::string error;
                expr = RuleExpression::parse(value.get_ref<const std::string&>(), error, key != ".read");
                if (!expr) return ruleError(here, error);
            } else {
                return ruleError(here, "a rule is a condition text or a boolean");
            }
            (key == ".read" ? tree.read : key == ".write" ? tree.write : tree.validate) = expr;
        } else if (key == ".indexOn") {
            if (auto error = parseIndexOn(value, here, tree.indexOn)) return error;
        } else if (key.starts_with(".")) {
            // Reached only after the known dotted names, so a misspelt ".raed" fails the load
            // instead of being silently ignored.
            return ruleError(here, "unsupported rule \"" + key + "\"");
        } else {
            // The "$" is cut off first since the key check forbids it: "$uid" is tested as "uid",
            // and a bare "$" is refused as empty.
            const std::string problem = keyProblem(key.starts_with("$") ? std::string_view(key).substr(1) : std::string_view(key));
            if (!problem.empty()) return ruleError(where.empty() ? "/" : where, quoted(key) + " is not a key: " + problem);
            auto child = std::make_shared<RuleSet::Tree>();
            if (auto error = parseTree(value, here, depth + 1, *child)) return error;
            if (key.starts_with("$")) {
                // A node has a single wildcard slot, so a second name would replace the first and
                // its subtree.
                if (!tree.wildcard.empty()) return ruleError(here, "two wildcards at one level (" + tree.wildcard + ")");
                tree.wildcard = key;
                tree.wildcardChild = child;
            } else {
                tree.children[key] = child;
            }
        }
    }
    // Computed after the loop, when the recursion has settled each child's own flag. One
    // ".validate" at a/b/c thus sets the flag on a, a/b and the root too.
    tree.validatesBelow = tree.validate.has_value() ||
                          (tree.wildcardChild && tree.wildcardChild->validatesBelow) ||
                          std::any_of(tree.children.begin(), tree.children.end(), [](const auto& c) { return c.second->validatesBelow; });
    return std::nullopt;
}

// Evaluates the ".validate" rules of one write against the data it leaves (request.newData).
class Validation {
public:
    // Needs request.newData to be set and the request to outlive this object. Use one object per
    // check: holds() leaves its location and variables behind.
    explicit Validation(const RuleRequest& request) : request_(request) {}

    // Checks the nodes above the written path one by one, then the whole subtree at it. For the
    // path a/b, the root and a are tested in the loop, and holdsBelow() takes a/b with everything
    // under it.
    bool holds(const RuleSet::Tree& root) {
        const RuleSet::Tree* node = &root;
        for (size_t depth = 0; depth < request_.path.size(); ++depth) {
            if (!holdsAt(*node)) return false;
            const std::string& key = request_.path[depth];
            node = descend(*node, key);
            if (!node) return true;  // no rule below: nothing more applies
            location_.push_back(key);
        }
        return holdsBelow(*node);
    }

private:
    bool holdsAt(const RuleSet::Tree& node) {
        // Data that is absent after the write passes, so deleting a value does not run its own
        // condition.
        return !node.validate || !request_.newData->exists(location_) || node.validate->holds(RuleScope{request_, location_, variables_});
    }
    bool holdsBelow(const RuleSet::Tree& node) {
        // The flag covers this node's own rule as well, so the shortcut skips no condition; it
        // spares reading data where none applies.
        if (!node.validatesBelow || !request_.newData->exists(location_)) return true;
        if (!holdsAt(node)) return false;
        for (const auto& [key, child] : node.children) {
            if (child->validatesBelow && !holdsUnder(key, *child)) return false;
        }
        if (node.wildcardChild && node.wildcardChild->validatesBelow) {
            // A wildcard has no fixed keys, so the keys come from the data the write leaves, not
            // from the rules.
            for (const auto& key : request_.newData->childKeys(location_)) {
                // A literal child claims its key even if it validates nothing, the same precedence
                // as in descend().
                if (node.children.contains(key)) continue;
                variables_[node.wildcard] = key;
                if (!holdsUnder(key, *node.wildcardChild)) return false;
            }
            variables_.erase(node.wildcard);
        }
        return true;
    }
    bool holdsUnder(const std::string& key, const RuleSet::Tree& child) {
        location_.push_back(key);
        const bool holds = holdsBelow(child);
        // Restores the location for the next sibling, whatever the result.
        location_.pop_back();
        return holds;
    }
    // The rule node for key below node (binding a wildcard), or nullptr.
    const RuleSet::Tree* descend(const RuleSet::Tree& node, const std::string& key) {
        if (auto it = node.children.find(key); it != node.children.end()) return it->second.get();
        if (!node.wildcardChild) return nullptr;
        variables_[node.wildcard] = key;
        return node.wildcardChild.get();
    }

    const RuleRequest& request_;
    std::vector<std::string> location_;
    std::map<std::string, std::string> variables_;
};

}  // namespace

RuleSet::RuleSet() = default;

Result<RuleSet> RuleSet::parse(const nlohmann::json& json) {
    // Requiring exactly one member also guarantees that "rules" is there, which the lookup on a
    // const object below depends on.
    if (!json.is_object() || !json.contains("rules") || json.size() != 1)
        return Result<RuleSet>::failure(ruleError("/", "expected {\"rules\": {...}}"));
    auto tree = std::make_shared<Tree>();
    if (auto error = parseTree(json["rules"], "", 0, *tree)) return Result<RuleSet>::failure(*error);
    return Result<RuleSet>::success(RuleSet(std::move(tree)));
}

// Merges files by top-level branch, each of which belongs to one file only. A single file is
// returned as parsed, so only then may it hold conditions or a wildcard at the root.
Result<RuleSet> RuleSet::parse(const std::vector<RuleFile>& files) {
    auto refused = [](const RuleFile& file, const std::string& why) {
        return Result<RuleSet>::failure(databaseError(DatabaseError::InvalidArgument, "Rule file " + file.name + ": " + why));
    };
    if (files.empty()) return Result<RuleSet>::failure(ruleError("/", "no rule files"));
    auto combined = std::make_shared<Tree>();
    std::map<std::string, std::string> owners;  // top-level branch -> the file that claims it
    for (const auto& file : files) {
        auto parsed = parse(file.json);
        if (!parsed.ok()) return refused(file, parsed.error->description);
        if (files.size() == 1) return parsed;
        const Tree& tree = *parsed.value->tree_;
        if (tree.read || tree.write || tree.validate) return refused(file, "rules at the root would reach the other files' branches");
        if (tree.wildcardChild) return refused(file, "the top-level " + tree.wildcard + " would claim the other files' branches");
        for (const auto& [branch, child] : tree.children) {
            // emplace keeps an existing entry, so on a clash owner still points at the file that
            // came first, and the error can name it.
            auto [owner, claimed] = owners.emplace(branch, file.name);
            if (!claimed) return refused(file, "the branch \"" + branch + "\" is already claimed by " + owner->second);
            combined->children[branch] = child;
            // The combined root never goes through parseTree(), so its flag is gathered here. Left
            // false, a write at the root would skip the branches' ".validate" rules.
            combined->validatesBelow = combined->validatesBelow || child->validatesBelow;
        }
    }
    return Result<RuleSet>::success(RuleSet(std::move(combined)));
}

Result<RuleSet> RuleSet::parse(std::string_view jsonText) {
    // With exceptions turned off, bad text yields a discarded value, which is tested next.
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) return Result<RuleSet>::failure(ruleError("/", "the rules are not valid JSON"));
    return parse(json);
}

bool RuleSet::allows(RuleAccess access, const RuleRequest& request) const {
    if (!tree_) return true;
    if (!grants(access, request)) return false;
    // Reads are never validated, and a write without newData is decided by the grant alone.
    return access == RuleAccess::Read || !request.newData || Validation(request).holds(*tree_);
}

// Tests each node from the root to the target, and the first true condition decides. A false one
// deeper down cannot take back a grant made above. Expects tree_ to be set, which allows() checks
// first.
bool RuleSet::grants(RuleAccess access, const RuleRequest& request) const {
    std::map<std::string, std::string> variables;
    std::vector<std::string> location;
    const Tree* node = tree_.get();
    for (size_t depth = 0;; ++depth) {
        const auto& rule = access == RuleAccess::Read ? node->read : node->write;
        if (rule && rule->holds(RuleScope{request, location, variables})) return true;
        // Comes after the rule test so that the target's own condition counts: a path of two keys
        // tests up to three nodes. Rules below the target are not consulted.
        if (depth == request.path.size()) return false;
        const std::string& key = request.path[depth];
        location.push_back(key);
        if (auto it = node->children.find(key); it != node->children.end()) {
            node = it->second.get();
        } else if (node->wildcardChild) {
            variables[node->wildcard] = key;
            node = node->wildcardChild.get();
        } else {
            // No rule node matches this key, so nothing deeper could grant either.
            return false;
        }
    }
}

size_t RuleData::numChildren(const std::vector<std::string>& path) const {
    const auto json = value(path);
    // The type test is needed because size() is 1 for a string or number, which has no children.
    return json.is_object() || json.is_array() ? json.size() : 0;
}

std::vector<std::string> RuleData::childKeys(const std::vector<std::string>& path) const {
    const auto json = value(path);
    std::vector<std::string> keys;
    if (json.is_object()) {
        for (const auto& item : json.items()) keys.push_back(item.key());
    } else if (json.is_array()) {
        // Array elements go by their index as text, so ["x","y"] has the keys "0" and "1".
        for (size_t i = 0; i < json.size(); ++i) keys.push_back(std::to_string(i));
    }
    return keys;
}

// Returns only what the node at this exact path declares; indexes of its ancestors are not
// inherited.
std::vector<std::string> RuleSet::indexedOn(const std::vector<std::string>& path) const {
    if (!tree_) return {};
    const Tree* node = tree_.get();
    for (const auto& key : path) {
        if (auto it = node->children.find(key); it != node->children.end()) {
            node = it->second.get();
        } else if (node->wildcardChild) {
            node = node->wildcardChild.get();
        } else {
            return {};
        }
    }
    return node->indexOn;
}

std::vector<RuleIndex> RuleSet::indexes() const {
    std::vector<RuleIndex> found;
    // Takes itself as a parameter because a lambda cannot call itself by name. Each push is
    // matched by a pop, so pattern is always the path of the current node, with wildcards as
    // "$name".
    auto visit = [&found](auto& self, const Tree& node, std::vector<std::string>& pattern) -> void {
        if (!node.indexOn.empty()) found.push_back(RuleIndex{pattern, node.indexOn});
        for (const auto& [key, child] : node.children) {
            pattern.push_back(key);
            self(self, *child, pattern);
            pattern.pop_back();
        }
        if (node.wildcardChild) {
            pattern.push_back(node.wildcard);
            self(self, *node.wildcardChild, pattern);
            pattern.pop_back();
        }
    };
    std::vector<std::string> pattern;
    if (tree_) visit(visit, *tree_, pattern);
    return found;
}

std::vector<std::string> RuleSet::splitPath(std::string_view path) {
    std::vector<std::string> keys;
    appendPath(path, keys);
    return keys;
}

// Adds to keys without clearing them, so a relative path can extend a location.
void RuleSet::appendPath(std::string_view path, std::vector<std::string>& keys) {
    // A condition's child("a/b/c") names several keys at once: room for them all, rather than the vector
    // growing (and moving every key) a key at a time, which cost the rules' evaluation a tenth of its time.
    keys.reserve(keys.size() + static_cast<size_t>(std::count(path.begin(), path.end(), '/')) + 1);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        // Empty stretches add no key: "/a//b/" gives a and b, and "" gives none.
        if (end > start) keys.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace platform::cloud
