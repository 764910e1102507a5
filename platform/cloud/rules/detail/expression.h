#pragma once
// One condition of a rule set ("auth.uid == $uid && !data.exists()"): parsed once, then evaluated against a
// request. Used by RuleSet (rules.h), which documents the language. Immutable: copy it freely, any thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/rules/rules.h"

namespace platform::cloud {

// What a condition sees: the request, the location of the rule that holds it and the $variables bound so far.
struct RuleScope {
    const RuleRequest& request;
    const std::vector<std::string>& location;
    const std::map<std::string, std::string>& variables;
};

struct RuleSyntax;  // a node of a parsed condition, private to expression.cpp

class RuleExpression {
public:
    // The parsed condition, or nothing with error saying what does not parse or cannot mean what the documented
    // language means: newData where it is not known (newDataKnown false: a .read), a snapshot compared or
    // combined as a value, a member of anything but auth, auth.token or a text's length, a method its object
    // lacks or arguments it does not take, a condition that is no true or false.
    static std::optional<RuleExpression> parse(std::string_view text, std::string& error, bool newDataKnown = true);
    static RuleExpression constant(bool value);

    // The parsed condition's syntax as data, for tools that rewrite conditions; nothing with error as parse()
    // does. A node is one of {"literal": value}, {"regex": source}, {"list": [nodes]}, {"name": "auth"}, {"variable": "$uid"},
    // {"member": "length", "of": node}, {"call": "child", "of": node, "args": [nodes]} (a[b] is a child call),
    // {"unary": "!", "operand": node} and {"binary": "&&", "left": node, "right": node}.
    static std::optional<nlohmann::json> syntax(std::string_view text, std::string& error);
    // The condition a syntax tree spells, with no more parentheses than its operators' precedence needs: it
    // parses back to the same tree (a negative number literal to its negation).
    static std::string text(const nlohmann::json& syntax);

    // Whether the condition evaluates to true; anything else (false, another type, a failed step) is false.
    bool holds(const RuleScope& scope) const;

private:
    explicit RuleExpression(std::shared_ptr<const RuleSyntax> root) : root_(std::move(root)) {}
    std::shared_ptr<const RuleSyntax> root_;
};

}  // namespace platform::cloud
