// A table of roles is only as strong as what it notices. Each expression of the four rule files is weakened in
// turn and the copy walked against the rows of the tables in this process, one fresh scene a row, the rows
// nearest the expression first, until a row fails. A weakening no row notices survives: either a row is
// missing (a value the rule refuses, a role it keeps out), or the weakening changes nothing, which
// tests/core/rules/weakened_equivalents.json names with why. The suite walks a fixed sample (the first
// weakening and every kSampleEvery-th after it); scripts/weaken-rules walks them all (TANDIVO_WEAKEN_EVERY=1),
// or those whose name holds TANDIVO_WEAKEN_ONLY.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "platform/foundation/string_tables.h"
#include "tests/core/rule_roles_scene.h"
#include "tests/core/rule_roles_table.h"
#include "tests/core/rule_weakenings.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

constexpr int kSampleEvery = 8;

struct WalkedRow {
    const RuleRolesTableFile* table;
    RuleRoleRow row;
};

// How the row, asked on the rules of folder, fails: answered otherwise than its table says, or a check
// failing on the way; "" when it holds.
std::string failure(const WalkedRow& walked, const std::filesystem::path& folder) {
    ::testing::TestPartResultArray failures;
    RuleAnswer answer = RuleAnswer::Failed;
    std::string why = "the rules do not load";
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                             &failures);
        RuleRolesScene scene(folder);
        if (!scene.loadError()) answer = scene.ask(*walked.table, walked.row, why);
    }
    if (failures.size() > 0) return failures.GetTestPartResult(0).message();
    if (answer == RuleAnswer::Failed) return why;
    if (answer == (walked.row.allowed ? RuleAnswer::Allowed : RuleAnswer::Refused)) return "";
    return walked.row.allowed ? "refused" : "let through";
}

// Whether branch (a row's) and location (an expression's) lie on one line of the tree, one within the other.
bool near(const std::string& branch, const std::string& location) {
    const auto within = [](const std::string& inner, const std::string& outer) {
        return inner == outer || outer.empty() || inner.starts_with(outer + "/");
    };
    return within(branch, location) || within(location, branch);
}

// The rows a weakening of file can change: those of the tables on the same server (the database's or the
// storage's), the value rows near the expression first, then the other rows near it, then the rest.
std::vector<const WalkedRow*> rowsFor(const RuleWeakening& weakening, const std::vector<WalkedRow>& rows) {
    const auto storageSide = [](const std::string& file) {
        for (const RuleRolesTableFile& table : ruleRolesTables()) {
            if (table.files && table.rules({}).filename() == file) return true;
        }
        return false;
    };
    const bool storage = storageSide(weakening.file);
    std::vector<const WalkedRow*> chosen;
    for (const WalkedRow& row : rows) {
        if (row.table->files == storage) chosen.push_back(&row);
    }
    const auto rank = [&weakening](const WalkedRow* row) {
        if (!near(row->row.branch, weakening.location)) return 2;
        return row->row.entry.contains("by") ? 0 : 1;
    };
    std::stable_sort(chosen.begin(), chosen.end(), [&rank](const WalkedRow* a, const WalkedRow* b) { return rank(a) < rank(b); });
    return chosen;
}

// The weakenings named beside the tables as changing nothing, each with why.
std::map<std::string, std::string> namedEquivalents() {
    std::ifstream in(platform::StringTables::resourcesFolder().parent_path() / "tests" / "core" / "rules" / "weakened_equivalents.json");
    const nlohmann::json equivalents = nlohmann::json::parse(in, nullptr, false);
    std::map<std::string, std::string> named;
    if (!equivalents.is_object() || !equivalents.contains("equivalents")) return named;
    for (const nlohmann::json& each : equivalents["equivalents"]) named[each.value("weakened", "")] = each.value("why", "");
    return named;
}

std::string fromEnvironment(const char* name) {
    const char* given = std::getenv(name);
    return given ? given : "";
}

TEST(MyTD_RuleRolesWeakenedTest, EveryWeakeningIsNoticedByARowOrNamedAnEquivalent) {
    const std::string every = fromEnvironment("TANDIVO_WEAKEN_EVERY");
    const int step = every.empty() ? kSampleEvery : std::max(1, std::atoi(every.c_str()));
    const std::string only = fromEnvironment("TANDIVO_WEAKEN_ONLY");

    std::vector<WalkedRow> rows;
    std::vector<std::string> files;
    for (const RuleRolesTableFile& table : ruleRolesTables()) {
        const RuleRolesTable read = tableOf(table);
        ASSERT_EQ(read.problem(), "");
        for (RuleRoleRow& row : read.rows(table.prefix)) rows.push_back({&table, std::move(row)});
        files.push_back(table.rules({}).filename().string());
    }
    const std::filesystem::path shipped = MyTD_CloudRules::rulesFolder();
    // A row notices a weakening only if it holds on the rules as they are; each row that notices one is asked
    // there once.
    std::set<const WalkedRow*> holding;
    const auto holds = [&shipped, &holding](const WalkedRow* row) {
        if (holding.contains(row)) return true;
        const std::string how = failure(*row, shipped);
        EXPECT_EQ(how, "") << row->row.name << " fails on the rules as they are";
        if (how.empty()) holding.insert(row);
        return how.empty();
    };

    const std::map<std::string, std::string> named = namedEquivalents();
    ASSERT_FALSE(named.empty());
    const std::vector<RuleWeakening> weakenings = weakeningsOf(shipped, files);
    std::set<std::string> names;
    for (const RuleWeakening& weakening : weakenings) names.insert(weakening.name);
    for (const auto& [name, why] : named) EXPECT_TRUE(names.contains(name)) << name << " is named an equivalent but weakens no expression";

    TempFolder copies;
    int tried = 0, killed = 0, equivalent = 0, survived = 0;
    for (size_t index = 0; index < weakenings.size(); ++index) {
        const RuleWeakening& weakening = weakenings[index];
        if (index % step != 0 || weakening.name.find(only) == std::string::npos) continue;
        ++tried;
        const std::filesystem::path folder = copies.path() / std::to_string(index);
        ASSERT_FALSE(writeWeakened(shipped, weakening, folder));
        ASSERT_FALSE(RuleRolesScene(folder).loadError()) << weakening.name << ": the weakened copy does not load";
        const std::vector<const WalkedRow*> walked = rowsFor(weakening, rows);
        std::string how;
        const auto noticing = std::find_if(walked.begin(), walked.end(), [&folder, &how](const WalkedRow* row) {
            how = failure(*row, folder);
            return !how.empty();
        });
        const bool isNamed = named.contains(weakening.name);
        if (noticing != walked.end()) {
            if (!holds(*noticing)) continue;
            ++killed;
            std::cout << "killed: " << weakening.name << " by " << (*noticing)->row.name << " (" << how << ")\n";
            EXPECT_FALSE(isNamed) << weakening.name << " is named an equivalent, yet " << (*noticing)->row.name << " notices it";
        } else if (isNamed) {
            ++equivalent;
            std::cout << "equivalent: " << weakening.name << " (" << named.at(weakening.name) << ")\n";
        } else {
            ++survived;
            std::cout << "SURVIVOR: " << weakening.name << " weakened to " << weakening.weakened.dump() << "\n";
            ADD_FAILURE() << weakening.name << " weakened to " << weakening.weakened.dump()
                          << ": no row notices it; add the row it wants, or name it an equivalent with why";
        }
        std::filesystem::remove_all(folder);
    }
    std::cout << "== " << tried << " weakened expressions tried (of " << weakenings.size() << "), " << killed << " killed, "
              << equivalent << " named equivalents, " << survived << " unexplained survivors\n";
    EXPECT_GT(tried, 0);
}

}  // namespace
}  // namespace tandivo::test
