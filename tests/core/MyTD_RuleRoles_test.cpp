// The tables of roles beside the shipped rule files, walked row by row through members' raw clients with the
// rules loaded as the application loads them: each row is a test of its own, whose role asks once, on a fresh
// scene, and is answered as the table says: let through, or refused by the rules (any other error fails the
// row). Each table names every branch of its rule file and every operation on it.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_CloudRules.h"
#include "tests/core/application_nodes.h"
#include "tests/core/rule_roles_scene.h"
#include "tests/core/rule_roles_table.h"

namespace tandivo::test {

// One test per row of every table, named after the row (outside the unnamed namespace, where the printer of
// its parameter is looked for). The row is shared, not copied: every process of the program registers all
// rows' tests, whatever it runs, and the test framework copies a parameter several times as it does.
using TableRow = std::pair<RuleRolesTableFile, std::shared_ptr<const RuleRoleRow>>;
void PrintTo(const TableRow& row, std::ostream* out) { *out << row.second->name; }

namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

// Every branch of the rule file is in the table and every branch of the table in the rule file, each with
// all four operations (a push topic and a video session with their read alone); no operation names a role
// twice, and each names the outsider and nobody. A value row names a branch of the rule file, a write and
// the role that writes (a removal is a write too).
void expectCovers(const std::vector<RuleRoleRow>& rows, const std::filesystem::path& rulesFile, RuleService service) {
    const std::set<std::string> allOps = service == RuleService::Push || service == RuleService::Video
                                             ? std::set<std::string>{"read"}
                                             : std::set<std::string>{"change", "create", "delete", "read"};
    const std::set<std::string> branches = RuleRolesTable::branchesOf(rulesFile);
    ASSERT_FALSE(branches.empty()) << rulesFile;
    std::map<std::string, std::set<std::string>> ops;
    std::map<std::string, std::multiset<std::string>> asked;
    std::set<std::string> names;
    for (const RuleRoleRow& row : rows) {
        EXPECT_TRUE(branches.contains(row.branch)) << row.branch << " is no branch of " << rulesFile;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << ": a name twice";
        if (row.entry.contains("by")) {
            EXPECT_TRUE(row.op == "create" || row.op == "change" || row.op == "delete") << row.name << ": a value is written";
            EXPECT_TRUE(row.role != "outsider" && row.role != "nobody") << row.name << ": by a role the branch lets write";
            continue;
        }
        ops[row.branch].insert(row.op);
        asked[row.branch + " " + row.op + " " + row.kind + " " + row.entry.value("what", "")].insert(row.role);
    }
    for (const std::string& branch : branches) {
        EXPECT_EQ(ops[branch], allOps) << branch;
    }
    for (const auto& [what, roles] : asked) {
        EXPECT_EQ(roles.size(), std::set<std::string>(roles.begin(), roles.end()).size()) << what << ": a role twice";
        EXPECT_TRUE(roles.contains("outsider") && roles.contains("nobody")) << what;
    }
}

TEST(MyTD_RuleRolesTest, EveryTableNamesEveryBranchAndOperation) {
    for (const RuleRolesTableFile& table : ruleRolesTables()) {
        SCOPED_TRACE(table.roles);
        const RuleRolesTable read = tableOf(table);
        ASSERT_EQ(read.problem(), "");
        expectCovers(read.rows(table.prefix), table.rules(MyTD_CloudRules::rulesFolder()), table.service);
    }
}

// The failures the check finds in rows, as their messages.
std::string failuresOf(const std::vector<RuleRoleRow>& rows, const std::filesystem::path& rules, RuleService service) {
    ::testing::TestPartResultArray found;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                             &found);
        expectCovers(rows, rules, service);
    }
    std::string messages;
    for (int i = 0; i < found.size(); ++i) messages += found.GetTestPartResult(i).message() + std::string("\n");
    return messages;
}

// A table that leaves out a branch's operation, or names a branch the rules do not hold, fails the check.
TEST(MyTD_RuleRolesTest, ATableMissingABranchOrOperationFailsTheCheck) {
    const std::filesystem::path rules = MyTD_CloudRules::chatEngineStorageRulesFile();
    const std::vector<RuleRoleRow> rows = tableOf(ruleRolesTables()[3]).rows("check");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(failuresOf(rows, rules, RuleService::Storage), "");
    std::vector<RuleRoleRow> without = rows;
    std::erase_if(without, [](const RuleRoleRow& row) { return row.branch == "images/$image" && row.op == "delete"; });
    EXPECT_THAT(failuresOf(without, rules, RuleService::Storage), ::testing::HasSubstr("images/$image"));
    std::vector<RuleRoleRow> beyond = rows;
    beyond.push_back(rows.front());
    beyond.back().branch = "images/$image/unknown";
    beyond.back().name = "check_unknown";
    EXPECT_THAT(failuresOf(beyond, rules, RuleService::Storage), ::testing::HasSubstr("images/$image/unknown is no branch of"));
}

class MyTD_RuleRoleRowTest : public ::testing::TestWithParam<TableRow> {};

TEST_P(MyTD_RuleRoleRowTest, HoldsAsTheTableSays) {
    // The check that every row runs in one entry (rule_roles_dealt.py) asks each entry which rows it runs.
    if (std::getenv("TANDIVO_RULE_ROWS_NAMED_ONLY")) GTEST_SKIP() << "named only";
    const RuleRolesTableFile& table = GetParam().first;
    const RuleRoleRow& row = *GetParam().second;
    SCOPED_TRACE(std::string(table.roles) + ": " + row.branch + " " + row.op + " " + row.kind + " by " + row.role + ": " +
                 row.entry.value("what", ""));
    RuleRolesScene scene(MyTD_CloudRules::rulesFolder());
    ASSERT_FALSE(scene.loadError());
    std::string why;
    const RuleAnswer answer = scene.ask(table, row, why);
    ASSERT_NE(answer, RuleAnswer::Failed) << why;
    EXPECT_EQ(answer, row.allowed ? RuleAnswer::Allowed : RuleAnswer::Refused) << (row.allowed ? "refused" : "let through");
}

std::vector<TableRow> everyRow() {
    std::vector<TableRow> rows;
    for (const RuleRolesTableFile& table : ruleRolesTables()) {
        for (RuleRoleRow& row : tableOf(table).rows(table.prefix)) {
            rows.emplace_back(table, std::make_shared<const RuleRoleRow>(std::move(row)));
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(RuleRoles, MyTD_RuleRoleRowTest, ::testing::ValuesIn(everyRow()),
                         [](const auto& row) { return row.param.second->name; });

// A notice shows its text alone, without its sender: the cloud admits one only as the application words it,
// the string table's text around the sender's own name; any other text goes as a message under the name.
TEST(MyTD_RuleRolesTest, ANoticeIsWordedAsTheApplicationWordsItAroundTheSendersOwnName) {
    RuleRolesScene scene(MyTD_CloudRules::rulesFolder());
    ASSERT_FALSE(scene.loadError());
    const std::string own = Nodes::fullname("active");
    struct Case {
        const char* what;
        std::string key;   // the string table's notice the application writes, or "" for the text below
        std::string text;  // the text written instead, when key is ""
        bool accepted;
    };
    const Case cases[] = {
        {"the member's joining", "strloc_mytd_Message_System_Join", "", true},
        {"the member's joining the video", "strloc_mytd_Message_System_Join_Streaming", "", true},
        {"the member's leaving", "strloc_mytd_Message_System_Left", "", true},
        {"the conversation's making, by a member who did not make it", "strloc_mytd_Message_System_Initialization", "", false},
        {"another member's leaving", "", Nodes::fullname("owner") + " ha lasciato la conversazione", false},
        {"a text of the sender's own", "", own + " è il nuovo amministratore", false},
        {"a joining with more after it", "", own + " partecipa alla conversazione, scrivete a lui", false},
        {"a joining without the name", "", "partecipa alla conversazione", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        scene.setTree("active", false);
        json notice =
            Nodes::systemMessage("n1", "open", "active", each.key.empty() ? "strloc_mytd_Message_System_Join" : each.key);
        if (each.key.empty()) notice["details"]["text"] = each.text;
        const std::string at = Nodes::path("conversations/open/messages/n1");
        EXPECT_EQ(!scene.peer("active").write(at, notice), each.accepted);
        // The same text as a message goes, shown under the sender's name.
        json message = Nodes::message("n1", "open", "active", notice["details"]["text"].get<std::string>());
        ASSERT_FALSE(scene.server().setValue(at, nullptr));
        EXPECT_FALSE(scene.peer("active").write(at, message));
    }
}

}  // namespace
}  // namespace tandivo::test
