#pragma once
// A table of roles beside a rule file (resources/rules/<name>.roles.json), read as data: for each branch of
// the rules (a location that holds ".read" or ".write"), each operation (read, create, change, delete), for
// conversations each kind, which roles are allowed and which refused, with the write that asks. Every row is
// one role asking once; the walk over them lives in MyTD_RuleRoles_test.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tandivo::test {

struct RuleRoleRow {
    std::string branch;
    std::string op;    // "read", "create", "change" or "delete"
    std::string kind;  // a conversation kind, "" elsewhere
    std::string role;  // "owner", "admin", "active", "pending", "left", "outsider" or "nobody"
    bool allowed = false;
    nlohmann::json entry;  // the table's entry the row comes from: where, what, why
};

class RuleRolesTable {
public:
    explicit RuleRolesTable(const std::filesystem::path& file) {
        std::ifstream in(file);
        EXPECT_TRUE(in) << file;
        table_ = nlohmann::json::parse(in, nullptr, false);
        EXPECT_FALSE(table_.is_discarded()) << file << " is no JSON";
    }

    // Every row: each entry's kinds (or none) times its roles, allowed then refused.
    std::vector<RuleRoleRow> rows() const {
        std::vector<RuleRoleRow> found;
        if (!table_.contains("entries")) return found;
        for (const nlohmann::json& entry : table_["entries"]) {
            std::vector<std::string> kinds = entry.value("kinds", std::vector<std::string>{""});
            for (const std::string& kind : kinds) {
                for (const auto& [list, allowed] : {std::pair{"allow", true}, std::pair{"refuse", false}}) {
                    for (const std::string& role : entry.value(list, std::vector<std::string>{})) {
                        found.push_back({entry.value("branch", ""), entry.value("op", ""), kind, role, allowed, entry});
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

    nlohmann::json table_;
};

}  // namespace tandivo::test
