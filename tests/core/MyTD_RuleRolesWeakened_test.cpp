// A table of roles is only as strong as what it notices. Each expression of every rule file is weakened in
// turn, whole and part by part (tests/core/rule_weakenings.h names the classes), and the copy walked against
// the rows of the tables in this process, the rows nearest the expression first, until a row fails. One scene
// asks every row, each weakened copy loaded into it in turn; a row it sees fail is asked again on a fresh
// scene of the copy, and on one of the rules as they are, before it counts. A weakening no row notices
// survives, and the witness search (tests/core/rule_witness_search.h) looks for a request the copy answers
// otherwise than the rules: one it finds is the row that is missing; when it finds none, the weakening lets
// nothing more through, and tests/core/rules/weakened_equivalents.json names it, by its whole name. The
// suite walks a fixed sample (the first weakening of each class of each file and every kSampleEvery-th after
// it), and searches a witness for every named entry in a test of its own, so the walk searches none for a
// named one; scripts/weaken-rules walks them all (TANDIVO_WEAKEN_EVERY=1), or those whose name holds
// TANDIVO_WEAKEN_ONLY, and runs both tests.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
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
#include "tests/core/rule_witness_search.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

constexpr int kSampleEvery = 8;
constexpr size_t kHeavyBytes = 1 << 20;

struct WalkedRow {
    const RuleRolesTableFile* table;
    RuleRoleRow row;
};

// How the row, asked on scene, fails: answered otherwise than its table says, or a check failing on the way;
// "" when it holds.
std::string failure(const WalkedRow& walked, RuleRolesScene& scene) {
    ::testing::TestPartResultArray failures;
    RuleAnswer answer = RuleAnswer::Failed;
    std::string why = "the rules do not load";
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                             &failures);
        if (!scene.loadError()) answer = scene.ask(*walked.table, walked.row, why);
    }
    if (failures.size() > 0) return failures.GetTestPartResult(0).message();
    if (answer == RuleAnswer::Failed) return why;
    if (answer == (walked.row.allowed ? RuleAnswer::Allowed : RuleAnswer::Refused)) return "";
    return walked.row.allowed ? "refused" : "let through";
}

// How the row fails on a fresh scene of the rules of folder, where nothing asked before is remembered.
std::string freshFailure(const WalkedRow& walked, const std::filesystem::path& folder) {
    RuleRolesScene scene(folder);
    return failure(walked, scene);
}

// Whether branch (a row's) and location (an expression's) lie on one line of the tree, one within the other.
bool near(const std::string& branch, const std::string& location) {
    const auto within = [](const std::string& inner, const std::string& outer) {
        return inner == outer || outer.empty() || inner.starts_with(outer + "/");
    };
    return within(branch, location) || within(location, branch);
}

// The bytes a row writes past its JSON: the files it uploads ("size", or patched in) and the texts it makes
// ("{bytes:N}").
size_t weight(const nlohmann::json& entry) {
    size_t bytes = 0;
    for (const auto& [key, value] : entry.items()) {
        if (value.is_structured()) bytes += weight(value);
        else if ((key == "size" || key == "/size") && value.is_number_unsigned()) bytes += value.get<size_t>();
        else if (value.is_string() && value.get_ref<const std::string&>().starts_with("{bytes:")) bytes += std::stoul(value.get<std::string>().substr(7));
    }
    return bytes;
}

// The rows a weakening can change: those of the tables on the same server (the database's or the storage's)
// whose branch lies on one line with the expression, the value rows first and those that upload a file of
// megabytes last. A row elsewhere reads or writes where the expression never applies: a grant holds for its
// location and below, a check for the data a write leaves there, and every row starts from the same scene.
std::vector<const WalkedRow*> rowsFor(const RuleWeakening& weakening, const std::vector<WalkedRow>& rows) {
    const auto serviceOf = [](const std::string& file) {
        for (const RuleRolesTableFile& table : ruleRolesTables()) {
            if (table.rules({}).filename() == file) return table.service;
        }
        return RuleService::Database;
    };
    const RuleService service = serviceOf(weakening.file);
    std::vector<const WalkedRow*> chosen;
    for (const WalkedRow& row : rows) {
        if (row.table->service == service && near(row.row.branch, weakening.location)) chosen.push_back(&row);
    }
    std::stable_partition(chosen.begin(), chosen.end(), [](const WalkedRow* row) { return row->row.entry.contains("by"); });
    std::stable_partition(chosen.begin(), chosen.end(), [](const WalkedRow* row) { return weight(row->row.entry) < kHeavyBytes; });
    return chosen;
}

// The weakenings named beside the tables as letting nothing more through, each by its whole name.
std::set<std::string> namedEquivalents() {
    std::ifstream in(platform::StringTables::resourcesFolder().parent_path() / "tests" / "core" / "rules" / "weakened_equivalents.json");
    const nlohmann::json equivalents = nlohmann::json::parse(in, nullptr, false);
    std::set<std::string> named;
    if (!equivalents.is_object() || !equivalents.contains("equivalents")) return named;
    for (const nlohmann::json& each : equivalents["equivalents"]) {
        const std::string name = each.is_string() ? each.get<std::string>() : "";
        EXPECT_TRUE(named.insert(name).second) << name << " is named twice";
    }
    return named;
}

// What a witness asks and how the weakened copy answers it otherwise than the rules.
std::string shown(const RuleWitness& witness) {
    return witness.role + " " + witness.request + (witness.letThrough ? " is let through" : " is refused");
}

std::string fromEnvironment(const char* name) {
    const char* given = std::getenv(name);
    return given ? given : "";
}

// TANDIVO_WEAKEN_SHARE=K/N: the K-th of every N of a test's weakenings, so that several entries share its walk
// out; the whole walk when unset.
struct Share {
    int mine = 1;
    int of = 1;
    bool takes(int seen) const { return seen % of == mine - 1; }
};

std::optional<Share> shareFromEnvironment() {
    const std::string given = fromEnvironment("TANDIVO_WEAKEN_SHARE");
    const size_t slash = given.find('/');
    if (slash == std::string::npos) return given.empty() ? std::optional<Share>(Share{}) : std::nullopt;
    const Share share{std::atoi(given.c_str()), std::atoi(given.c_str() + slash + 1)};
    if (share.of < 1 || share.mine < 1 || share.mine > share.of) return std::nullopt;
    return share;
}

// The tables' rows, the shipped rules and their weakenings, read once for a test, and the scene that asks.
class MyTD_RuleRolesWeakenedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> files;
        for (const RuleRolesTableFile& table : ruleRolesTables()) {
            const RuleRolesTable read = tableOf(table);
            ASSERT_EQ(read.problem(), "");
            for (RuleRoleRow& row : read.rows(table.prefix)) rows_.push_back({&table, std::move(row)});
            files.push_back(table.rules({}).filename().string());
        }
        named_ = namedEquivalents();
        ASSERT_FALSE(named_.empty());
        weakenings_ = weakeningsOf(shipped_, files);
        std::set<std::string> names;
        for (const RuleWeakening& weakening : weakenings_) {
            EXPECT_TRUE(names.insert(weakening.name).second) << weakening.name << ": two weakenings of one name";
        }
        for (const std::string& each : named_) {
            EXPECT_TRUE(names.contains(each)) << each << " is named an equivalent but weakens no expression";
        }
    }

    // The copy of the rules with weakening in it, in a folder of its own, loaded into the scene.
    std::filesystem::path weakenedCopy(const RuleWeakening& weakening, size_t index) {
        const std::filesystem::path folder = copies_.path() / std::to_string(index);
        EXPECT_FALSE(writeWeakened(shipped_, weakening, folder));
        EXPECT_FALSE(scene_.useRules(folder)) << weakening.name << ": the weakened copy does not load";
        return folder;
    }

    // The first of rows that fails on the weakened copy in folder, loaded into the scene, as it fails on a
    // fresh scene of the copy too, and holds on a fresh scene of the rules as they are; nullptr when none.
    const WalkedRow* noticing(const std::vector<const WalkedRow*>& rows, const std::filesystem::path& folder, std::string& how) {
        for (const WalkedRow* row : rows) {
            if (failure(*row, scene_).empty()) continue;
            how = freshFailure(*row, folder);
            // What the members' clients remember of rows before answers on the scene alone.
            if (!how.empty() && holds(row)) return row;
        }
        return nullptr;
    }

    // A row notices a weakening only if it holds on the rules as they are; each row that notices one is asked
    // there once.
    bool holds(const WalkedRow* row) {
        if (holding_.contains(row)) return true;
        const std::string how = freshFailure(*row, shipped_);
        EXPECT_EQ(how, "") << row->row.name << " fails on the rules as they are";
        if (how.empty()) holding_.insert(row);
        return how.empty();
    }

    const std::filesystem::path shipped_ = MyTD_CloudRules::rulesFolder();
    std::vector<WalkedRow> rows_;
    std::set<std::string> named_;
    std::vector<RuleWeakening> weakenings_;
    const RuleWitnessSearch search_{shipped_};

    TempFolder copies_;

private:
    RuleRolesScene scene_{shipped_};
    std::set<const WalkedRow*> holding_;
};

TEST_F(MyTD_RuleRolesWeakenedTest, EveryWeakeningIsNoticedByARowOrNamedAnEquivalent) {
    const auto share = shareFromEnvironment();
    ASSERT_TRUE(share) << "TANDIVO_WEAKEN_SHARE=" << fromEnvironment("TANDIVO_WEAKEN_SHARE") << " is no K/N";
    const std::string every = fromEnvironment("TANDIVO_WEAKEN_EVERY");
    const int step = every.empty() ? kSampleEvery : std::max(1, std::atoi(every.c_str()));
    const std::string only = fromEnvironment("TANDIVO_WEAKEN_ONLY");
    struct Counts {
        int of = 0, tried = 0, killed = 0, equivalent = 0, witnessed = 0, survived = 0;
    };
    std::map<std::string, std::map<std::string, Counts>> counts;  // by file, then class
    int sampled = 0;
    for (size_t index = 0; index < weakenings_.size(); ++index) {
        const RuleWeakening& weakening = weakenings_[index];
        Counts& count = counts[weakening.file][weakening.kind];
        // The sample takes every step-th of each class of each file, so that each is walked.
        if (count.of++ % step != 0 || weakening.name.find(only) == std::string::npos || !share->takes(sampled++)) continue;
        ++count.tried;
        const std::filesystem::path folder = weakenedCopy(weakening, index);
        const bool equivalent = named_.contains(weakening.name);
        std::string how;
        if (const WalkedRow* row = noticing(rowsFor(weakening, rows_), folder, how)) {
            ++count.killed;
            std::cout << "killed: " << weakening.name << " by " << row->row.name << " (" << how << ")\n";
            EXPECT_FALSE(equivalent) << weakening.name << " is named an equivalent, yet " << row->row.name << " notices it";
        } else if (equivalent) {
            // The test below searches a witness for every named equivalent: searched here as well, the same
            // searches took three fifths of this walk's time.
            ++count.equivalent;
            std::cout << "equivalent: " << weakening.name << " (named; its witness search is with every named one)\n";
        } else {
            size_t asked = 0;
            const auto witness = search_.find(weakening, folder, asked);
            if (witness) {
                ++count.witnessed;
                std::cout << "SURVIVOR: " << weakening.name << " weakened to " << weakening.weakened.dump() << ": " << shown(*witness) << "\n";
                ADD_FAILURE() << weakening.name << ": no row notices it, and " << shown(*witness) << "; add the row it wants";
            } else {
                ++count.survived;
                std::cout << "SURVIVOR: " << weakening.name << " (no witness in " << asked << " requests)\n";
                ADD_FAILURE() << weakening.name << " weakened to " << weakening.weakened.dump()
                              << ": no row notices it and the search finds no witness in " << asked
                              << " requests; add the row it wants, or name it in weakened_equivalents.json";
            }
        }
        std::filesystem::remove_all(folder);
    }
    int tried = 0;
    for (const auto& [file, kinds] : counts) {
        for (const std::string& kind : weakeningKinds()) {
            const Counts& count = kinds.contains(kind) ? kinds.at(kind) : Counts{};
            tried += count.tried;
            std::cout << "== " << file << " " << kind << ": " << count.tried << " tried (of " << count.of << "), " << count.killed
                      << " killed, " << count.equivalent << " named equivalents, " << count.witnessed << " survivors with a witness, "
                      << count.survived << " unexplained survivors\n";
        }
    }
    EXPECT_GT(tried, 0);
}

// An equivalent lets through nothing the shipped rules refuse: for each named entry, the search finds no
// request its weakened copy answers otherwise than the rules. Those whose name holds TANDIVO_WEAKEN_ONLY alone,
// and of them the share TANDIVO_WEAKEN_SHARE takes.
TEST_F(MyTD_RuleRolesWeakenedTest, EachNamedEquivalentLetsThroughNothingTheRulesRefuse) {
    const auto share = shareFromEnvironment();
    ASSERT_TRUE(share) << "TANDIVO_WEAKEN_SHARE=" << fromEnvironment("TANDIVO_WEAKEN_SHARE") << " is no K/N";
    const std::string only = fromEnvironment("TANDIVO_WEAKEN_ONLY");
    int seen = 0;
    for (size_t index = 0; index < weakenings_.size(); ++index) {
        const RuleWeakening& weakening = weakenings_[index];
        if (!named_.contains(weakening.name) || weakening.name.find(only) == std::string::npos || !share->takes(seen++)) continue;
        const std::filesystem::path folder = copies_.path() / std::to_string(index);
        ASSERT_FALSE(writeWeakened(shipped_, weakening, folder));
        size_t asked = 0;
        const auto witness = search_.find(weakening, folder, asked);
        EXPECT_FALSE(witness) << weakening.name << " is named an equivalent, yet " << shown(*witness);
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace tandivo::test
