// Weakening rule expressions one at a time.
#include "tests/core/rule_weakenings.h"

#include <fstream>
#include <map>
#include <system_error>

#include "platform/cloud/rules/detail/expression.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using platform::cloud::RuleExpression;

// The whole expression weakened, or null when nothing is weaker.
json weaker(const std::string& key, const json& rule) {
    if (rule == true || rule == "true") return nullptr;
    if (key == ".validate") return true;
    return rule == "auth != null" ? "true" : "auth != null";
}

bool idKey(const std::string& key) { return key.ends_with("Id") || key.ends_with("uid") || key == "owner"; }

bool isComparison(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// The finer weakenings of one condition: each loosens one part of its syntax tree.
class Finer {
public:
    struct Found {
        std::string kind;
        std::string what;
        std::string text;
    };

    Finer(json syntax, bool idLocation) : syntax_(std::move(syntax)), idLocation_(idLocation) {}

    std::vector<Found> all() {
        walk(json::json_pointer(), true, false);
        return std::move(found_);
    }

private:
    static std::string shown(const json& node) {
        const std::string text = RuleExpression::text(node);
        return text.size() <= 100 ? text : text.substr(0, 60) + " ... " + text.substr(text.size() - 30);
    }

    void emit(const std::string& kind, const std::string& what, const json::json_pointer& at, const json& replacement) {
        json changed = syntax_;
        changed[at] = replacement;
        const int seen = ++seen_[kind + what];
        found_.push_back({kind, what + (seen > 1 ? " (" + std::to_string(seen) + ")" : ""), RuleExpression::text(changed)});
    }

    // Whether node reads an id: auth.uid, a $variable, text built from one, or the value of a child whose key
    // names an id (or of the rule's own location, when that is an id's).
    bool isId(const json& node) const {
        if (node.contains("variable")) return true;
        if (node.contains("member")) return node["member"] == "uid" && node["of"] == json{{"name", "auth"}};
        if (node.contains("binary")) return node["binary"] == "+" && (isId(node["left"]) || isId(node["right"]));
        if (!node.contains("call") || node["call"] != "val") return false;
        const json& of = node["of"];
        if (of.contains("name")) return idLocation_ && (of["name"] == "data" || of["name"] == "newData");
        if (!of.contains("call") || of["call"] != "child" || of["args"].size() != 1) return false;
        const json& key = of["args"][0];
        if (!key.contains("literal") || !key["literal"].is_string()) return false;
        const std::string path = key["literal"];
        return idKey(path.substr(path.rfind('/') + 1));
    }

    // dropped: the node is a side of a condition the conjunct class already drops (through any "!"), so that
    // making it hold (or fail, under a "!") is that same weakening, not made twice.
    void walk(const json::json_pointer& at, bool positive, bool dropped) {
        const json& node = syntax_[at];
        if (node.contains("unary") && node["unary"] == "!") return walk(at / "operand", !positive, dropped);
        // A presence asked of the data made to hold where it must (or to fail where it must not), and negated.
        if (node.contains("call") && (node["call"] == "exists" || node["call"] == "hasChild" || node["call"] == "hasChildren")) {
            if (!dropped) emit("exists", std::string(positive ? "true" : "false") + " for " + shown(node), at, json{{"literal", positive}});
            emit("exists", "negated " + shown(node), at, json{{"unary", "!"}, {"operand", node}});
            return;
        }
        if (!node.contains("binary")) return;
        const std::string op = node["binary"];
        if (op == "&&" || op == "||") {
            // A side of an "&&" that must hold refuses on its own; so does a side of an "||" that must not.
            const bool drops = (op == "&&") == positive;
            if (drops) {
                const std::string kind = op == "&&" ? "conjunct" : "disjunct";
                emit(kind, "without " + shown(node["right"]), at, node["left"]);
                emit(kind, "without " + shown(node["left"]), at, node["right"]);
            }
            walk(at / "left", positive, drops);
            walk(at / "right", positive, drops);
            return;
        }
        if (!isComparison(op)) return;
        if ((op == "==" || op == "!=") && (isId(node["left"]) || isId(node["right"]))) {
            emit("id", std::string(positive ? "true" : "false") + " for " + shown(node), at, json{{"literal", positive}});
        }
        operators(at, positive, dropped);
        times(at, positive);
        bounds(at, positive);
    }

    // The comparison's operator widened to the next that lets more through: "<" to "<=", "==" to "<=" and
    // ">=", "!=" to holding; under a "!", the other way ("<=" to "<", "!=" to "<" and ">", "==" to failing).
    // Holding (or failing) outright is the conjunct dropped where that class drops it.
    void operators(const json::json_pointer& at, bool positive, bool dropped) {
        const json& node = syntax_[at];
        const std::string op = node["binary"];
        static const std::map<std::string, std::vector<std::string>> wider = {
            {"<", {"<="}}, {">", {">="}}, {"==", {"<=", ">="}}, {"!=", {}}, {"<=", {}}, {">=", {}}};
        static const std::map<std::string, std::vector<std::string>> narrower = {
            {"<=", {"<"}}, {">=", {">"}}, {"!=", {"<", ">"}}, {"==", {}}, {"<", {}}, {">", {}}};
        const auto& into = (positive ? wider : narrower).at(op);
        // No text sorts before the empty one: an equality with it widened that way lets nothing more through.
        const json empty = {{"literal", ""}};
        for (const std::string& other : into) {
            if (op == "==" && ((other == "<=" && node["right"] == empty) || (other == ">=" && node["left"] == empty))) continue;
            json changed = node;
            changed["binary"] = other;
            emit("comparison", shown(changed), at, changed);
        }
        if (!dropped && ((positive && op == "!=") || (!positive && op == "=="))) {
            emit("comparison", std::string(positive ? "always " : "never ") + shown(node), at, json{{"literal", positive}});
        }
        // And swapped, which lets other requests through: an order turned round, an equality negated.
        static const std::map<std::string, std::string> swapped = {{"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}, {"==", "!="}, {"!=", "=="}};
        json changed = node;
        changed["binary"] = swapped.at(op);
        emit("comparison", "swapped to " + shown(changed), at, changed);
    }

    // A comparison with now loosened by a minute, the way that lets more through: a time from the future (or
    // the past) taken for now; an equality also takes any time of the minute after now, or of the one before.
    void times(const json::json_pointer& at, bool positive) {
        const json& node = syntax_[at];
        const std::string op = node["binary"];
        for (const auto& [side, sign] : {std::pair{"left", -1}, std::pair{"right", 1}}) {
            if (node[side] != json{{"name", "now"}}) continue;
            const auto moved = [&node, side](int by) {
                json changed = node;
                changed[side] = json{{"binary", by > 0 ? "+" : "-"}, {"left", {{"name", "now"}}}, {"right", {{"literal", 60000}}}};
                return changed;
            };
            if (op == "<" || op == "<=" || op == ">" || op == ">=") {
                const bool below = op == "<" || op == "<=";
                const json loosened = moved((below == positive) ? sign : -sign);
                emit("now", shown(loosened), at, loosened);
            } else if ((op == "==") == positive) {
                const json& other = node[std::string(side) == "left" ? "right" : "left"];
                for (int by : {1, -1}) {
                    const json from = by > 0 ? node[side] : moved(-1)[side];
                    const json to = by > 0 ? moved(1)[side] : node[side];
                    json within = {{"binary", "&&"},
                                   {"left", {{"binary", ">="}, {"left", other}, {"right", from}}},
                                   {"right", {{"binary", "<="}, {"left", other}, {"right", to}}}};
                    if (!positive) within = {{"unary", "!"}, {"operand", within}};
                    const json loosened = {{"binary", positive ? "||" : "&&"}, {"left", node}, {"right", within}};
                    emit("now", shown(loosened), at, loosened);
                }
            }
        }
    }

    // Each number compared, directly or added to the compared value, moved by one the way that lets more
    // through; an equality that must hold also lets the number one off either way through.
    void bounds(const json::json_pointer& at, bool positive) {
        const json& node = syntax_[at];
        const std::string op = node["binary"];
        for (const auto& [side, sign] : {std::pair{"left", -1}, std::pair{"right", 1}}) {
            const json& part = node[side];
            const bool added = part.contains("binary") && (part["binary"] == "+" || part["binary"] == "-");
            const json::json_pointer number(std::string("/") + side + (added ? "/right" : ""));
            const json& literal = node[number];
            if (!literal.contains("literal") || !literal["literal"].is_number()) continue;
            const double value = literal["literal"];
            // Raising the number by one raises (right side - left side) by effect.
            const int effect = sign * (added && part["binary"] == "-" ? -1 : 1);
            const auto moved = [&node, &number, value](int by) {
                json changed = node;
                changed[number] = json{{"literal", value + by}};
                return changed;
            };
            if (op == "<" || op == "<=" || op == ">" || op == ">=") {
                const bool below = op == "<" || op == "<=";  // holds while the left side stays under the right
                const int by = (below == positive) ? effect : -effect;
                const json loosened = moved(by);
                emit("bound", shown(loosened), at, loosened);
            } else if ((op == "==") == positive) {
                for (int by : {1, -1}) {
                    const json loosened = {{"binary", positive ? "||" : "&&"}, {"left", node}, {"right", moved(by)}};
                    emit("bound", shown(loosened), at, loosened);
                }
            }
        }
    }

    json syntax_;
    bool idLocation_;
    std::vector<Found> found_;
    std::map<std::string, int> seen_;
};

struct Collector {
    const std::string& file;
    std::vector<RuleWeakening>& found;
    std::vector<std::string> keys;

    void add(const std::string& kind, const std::string& key, const std::string& what, json weakened) {
        std::string location;
        json::json_pointer expression = json::json_pointer("/rules");
        for (const std::string& each : keys) {
            location += (location.empty() ? "" : "/") + each;
            expression /= each;
        }
        const std::string name = file + ":" + location + (location.empty() ? "" : "/") + key + (what.empty() ? "" : " " + what);
        found.push_back({kind, name, file, location, expression / key, std::move(weakened)});
    }

    void collect(const json& node, bool granted) {
        const bool grants = node.contains(".read") || node.contains(".write");
        for (const auto& [key, child] : node.items()) {
            if (key == ".read" || key == ".write" || key == ".validate") {
                expression(key, child, granted);
            } else if (child.is_object()) {
                keys.push_back(key);
                collect(child, granted || grants);
                keys.pop_back();
            }
        }
    }

    void expression(const std::string& key, const json& rule, bool granted) {
        json whole = weaker(key, rule);
        if (!whole.is_null()) add("whole", key, "", std::move(whole));
        if (rule.is_string()) {
            std::string error;
            const auto syntax = RuleExpression::syntax(rule.get<std::string>(), error);
            const bool idLocation = !keys.empty() && idKey(keys.back());
            if (syntax) {
                for (Finer::Found& each : Finer(*syntax, idLocation).all()) add(each.kind, key, each.what, std::move(each.text));
            }
        }
        if (key == ".write" && granted) add("child grant", key, "removed", nullptr);
    }
};

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

}  // namespace

const std::vector<std::string>& weakeningKinds() {
    static const std::vector<std::string> kinds = {"whole", "conjunct", "disjunct", "bound", "id", "comparison", "exists", "now",
                                                   "child grant"};
    return kinds;
}

std::vector<RuleWeakening> weakeningsOf(const std::filesystem::path& folder, const std::vector<std::string>& files) {
    std::vector<RuleWeakening> found;
    for (const std::string& file : files) {
        const json rules = readJson(folder / file);
        if (!rules.is_object() || !rules.contains("rules")) continue;
        Collector{file, found, {}}.collect(rules["rules"], false);
    }
    return found;
}

platform::OptionalError writeWeakened(const std::filesystem::path& folder, const RuleWeakening& weakening,
                                      const std::filesystem::path& into) {
    std::error_code error;
    std::filesystem::create_directories(into, error);
    if (!error) std::filesystem::copy(folder, into, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    if (error) return platform::Error{"weakening", 1, into.string() + ": " + error.message()};
    json rules = readJson(folder / weakening.file);
    if (!rules.contains(weakening.expression)) return platform::Error{"weakening", 2, weakening.name + " is not in its file"};
    if (weakening.weakened.is_null()) rules[weakening.expression.parent_pointer()].erase(weakening.expression.back());
    else rules[weakening.expression] = weakening.weakened;
    std::ofstream out(into / weakening.file, std::ios::trunc);
    out << rules.dump(1);
    out.close();
    if (!out) return platform::Error{"weakening", 3, (into / weakening.file).string() + " cannot be written"};
    return std::nullopt;
}

}  // namespace tandivo::test
