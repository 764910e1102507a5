#include "platform/cloud/rules/rules.h"

#include <map>

#include "platform/cloud/errors.h"
#include "platform/cloud/rules/detail/expression.h"

namespace platform::cloud {

// ---- The rule tree ----

struct RuleSet::Tree {
    std::optional<RuleExpression> read;
    std::optional<RuleExpression> write;
    std::map<std::string, std::shared_ptr<Tree>> children;
    std::string wildcard;  // "$name" of the wildcard child, or ""
    std::shared_ptr<Tree> wildcardChild;
};

namespace {

Error ruleError(const std::string& where, const std::string& why) {
    return databaseError(DatabaseError::InvalidArgument, "Invalid rules at " + where + ": " + why);
}

OptionalError parseTree(const nlohmann::json& json, const std::string& where, RuleSet::Tree& tree) {
    if (!json.is_object()) return ruleError(where, "expected an object");
    for (const auto& [key, value] : json.items()) {
        const std::string here = where + "/" + key;
        if (key == ".read" || key == ".write") {
            std::optional<RuleExpression> expr;
            if (value.is_boolean()) {
                expr = RuleExpression::constant(value.get<bool>());
            } else if (value.is_string()) {
                std::string error;
                expr = RuleExpression::parse(value.get_ref<const std::string&>(), error);
                if (!expr) return ruleError(here, error);
            } else {
                return ruleError(here, "a rule is a condition text or a boolean");
            }
            (key == ".read" ? tree.read : tree.write) = expr;
        } else if (key == ".indexOn") {
            continue;  // indexes are a hint for hosted services; every query here keeps its own index
        } else if (key.starts_with(".")) {
            return ruleError(here, "unsupported rule \"" + key + "\"");
        } else {
            auto child = std::make_shared<RuleSet::Tree>();
            if (auto error = parseTree(value, here, *child)) return error;
            if (key.starts_with("$")) {
                if (!tree.wildcard.empty()) return ruleError(here, "two wildcards at one level (" + tree.wildcard + ")");
                tree.wildcard = key;
                tree.wildcardChild = child;
            } else {
                tree.children[key] = child;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

RuleSet::RuleSet() = default;

Result<RuleSet> RuleSet::parse(const nlohmann::json& json) {
    if (!json.is_object() || !json.contains("rules") || json.size() != 1)
        return Result<RuleSet>::failure(ruleError("/", "expected {\"rules\": {...}}"));
    auto tree = std::make_shared<Tree>();
    if (auto error = parseTree(json["rules"], "", *tree)) return Result<RuleSet>::failure(*error);
    return Result<RuleSet>::success(RuleSet(std::move(tree)));
}

Result<RuleSet> RuleSet::parse(std::string_view jsonText) {
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) return Result<RuleSet>::failure(ruleError("/", "the rules are not valid JSON"));
    return parse(json);
}

bool RuleSet::allows(RuleAccess access, const RuleRequest& request) const {
    if (!tree_) return true;
    std::map<std::string, std::string> variables;
    std::vector<std::string> location;
    const Tree* node = tree_.get();
    for (size_t depth = 0;; ++depth) {
        const auto& rule = access == RuleAccess::Read ? node->read : node->write;
        if (rule && rule->holds(RuleScope{request, location, variables})) return true;
        if (depth == request.path.size()) return false;
        const std::string& key = request.path[depth];
        location.push_back(key);
        if (auto it = node->children.find(key); it != node->children.end()) {
            node = it->second.get();
        } else if (node->wildcardChild) {
            variables[node->wildcard] = key;
            node = node->wildcardChild.get();
        } else {
            return false;
        }
    }
}

std::vector<std::string> RuleSet::splitPath(std::string_view path) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) keys.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

}  // namespace platform::cloud
