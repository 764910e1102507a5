#pragma once
// The tables of roles beside the rule files (tests/core/rules/<name>.roles.json), read as data: for each branch
// of the rules (a location that holds ".read" or ".write"), each operation (read, create, change, delete), for
// conversations each kind, which roles are allowed and which refused, with the write that asks; and the values
// each ".validate" refuses, written by a role the branch lets write. Every row is one role asking once, named so
// that it runs alone; the walk over them lives in MyTD_RuleRoles_test.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tandivo::test {

struct RuleRoleRow {
    std::string name;  // unique among all tables' rows, letters, digits and '_' only
    std::string branch;
    std::string op;    // "read", "create", "change" or "delete"
    std::string kind;  // a conversation kind, "" elsewhere
    std::string role;  // "owner", "admin", "active", "pending", "left", "outsider" or "nobody"
    bool allowed = false;
    nlohmann::json entry;  // what the row asks: where, what, why (a value row's field made its own "at" and "value")
};

class RuleRolesTable {
public:
    // The table in file; a file that cannot be read or is no JSON leaves a problem and no rows.
    explicit RuleRolesTable(const std::filesystem::path& file) {
        std::ifstream in(file);
        table_ = nlohmann::json::parse(in, nullptr, false);
        if (!in.is_open()) problem_ = file.string() + " cannot be read";
        else if (table_.is_discarded() || !table_.is_object()) problem_ = file.string() + " is no JSON object";
    }

    const std::string& problem() const { return problem_; }

    // Every row, names starting with prefix: each entry's kinds (or none) times its roles, allowed then refused;
    // then each value entry's kinds times its values, refused for the role it names ("by"): its one value, or one
    // per field (written at "at"/field), or one per change of its value ({JSON pointer: value} patched in).
    std::vector<RuleRoleRow> rows(const std::string& prefix) const {
        std::vector<RuleRoleRow> found;
        if (problem_.empty() && table_.contains("entries")) {
            size_t index = 0;
            for (const nlohmann::json& entry : table_["entries"]) {
                const std::string number = prefix + "_" + numbered(index++);
                for (const std::string& kind : entry.value("kinds", std::vector<std::string>{""})) {
                    for (const auto& [list, allowed] : {std::pair{"allow", true}, std::pair{"refuse", false}}) {
                        for (const std::string& role : entry.value(list, std::vector<std::string>{})) {
                            RuleRoleRow row{"", entry.value("branch", ""), entry.value("op", ""), kind, role, allowed, entry};
                            row.name = plain(number + "_" + row.branch + "_" + row.op + "_" + kind + "_" + role);
                            found.push_back(std::move(row));
                        }
                    }
                }
            }
        }
        if (problem_.empty() && table_.contains("values")) {
            size_t index = 0;
            for (const nlohmann::json& entry : table_["values"]) {
                const std::string number = prefix + "_value_" + numbered(index++);
                for (const std::string& kind : entry.value("kinds", std::vector<std::string>{""})) {
                    const std::string role = entry.value("by", "");
                    const RuleRoleRow row{"", entry.value("branch", ""), entry.value("op", ""), kind, role, false, entry};
                    if (entry.contains("fields")) {
                        for (const auto& [field, value] : entry["fields"].items()) {
                            RuleRoleRow& each = found.emplace_back(row);
                            each.entry.erase("fields");
                            each.entry["at"] = entry.value("at", "") + "/" + field;
                            each.entry["value"] = value;
                            each.entry["what"] = entry.value("what", "") + ": " + field;
                            each.name = plain(number + "_" + row.branch + "_" + kind + "_" + field);
                        }
                    } else if (entry.contains("each")) {
                        for (const auto& [pointer, value] : entry["each"].items()) {
                            RuleRoleRow& each = found.emplace_back(row);
                            each.entry.erase("each");
                            each.entry["value"]["patch"][pointer] = value;
                            each.entry["what"] = entry.value("what", "") + ": " + pointer;
                            each.name = plain(number + "_" + row.branch + "_" + kind + "_" + pointer);
                        }
                    } else {
                        found.push_back(row);
                        found.back().name = plain(number + "_" + row.branch + "_" + kind + "_" + role);
                    }
                }
            }
        }
        return found;
    }

    // The branches of a rule file ({"rules": {...}}): every location holding ".read" or ".write", its keys
    // joined by "/".
    static std::set<std::string> branchesOf(const std::filesystem::path& rulesFile) {
        std::ifstream in(rulesFile);
        const nlohmann::json rules = nlohmann::json::parse(in, nullptr, false);
        std::set<std::string> found;
        if (rules.is_object() && rules.contains("rules")) collect(rules["rules"], "", found);
        return found;
    }

private:
    static void collect(const nlohmann::json& node, const std::string& at, std::set<std::string>& found) {
        if (!node.is_object()) return;
        if (node.contains(".read") || node.contains(".write")) found.insert(at);
        for (const auto& [key, child] : node.items()) {
            if (!key.starts_with(".")) collect(child, at.empty() ? key : at + "/" + key, found);
        }
    }

    static std::string numbered(size_t index) {
        std::string digits = std::to_string(index);
        return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
    }

    // A test's name: every run of other characters one '_', none at either end.
    static std::string plain(const std::string& text) {
        std::string out;
        for (char c : text) {
            const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (kept) out += c;
            else if (!out.empty() && out.back() != '_') out += '_';
        }
        while (!out.empty() && out.back() == '_') out.pop_back();
        return out;
    }

    nlohmann::json table_;
    std::string problem_;
};

}  // namespace tandivo::test
