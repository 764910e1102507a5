#pragma once
// The scene the tables of roles are walked on: a fresh World with the rules of a folder loaded as the
// application loads them, a member of each role on its own raw clients (the role "verified" a member
// whose address is proved, the others signed in by custom tokens, without one), and the tree every row
// starts from.
// It asks what a row asks and tells how the rules answered: let through, refused, or failed otherwise (a
// missing file, a bad path), which is neither. Each row starts from the same database and leaves no file
// behind, so one scene may ask many rows, and other rules loaded in turn; only the members' own clients
// remember what they read and wrote before.
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/foundation/error.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "tests/core/rule_roles_table.h"
#include "tests/support/cloud_peer.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

// The service a rule file's rows ask: the database, the files of the storage, a push topic's subscription,
// or a video session's admission.
enum class RuleService { Database, Storage, Push, Video };

// A table of roles and the rule file it stands beside, and the service its rows ask. The push and video
// tables read alone: a subscription and an admission are reads of the topic and the session.
struct RuleRolesTableFile {
    const char* prefix;  // of its rows' names
    const char* roles;
    std::filesystem::path (*rules)(const std::filesystem::path& folder);
    RuleService service;
};
const std::vector<RuleRolesTableFile>& ruleRolesTables();

// The table beside the tests of the source tree.
RuleRolesTable tableOf(const RuleRolesTableFile& table);

enum class RuleAnswer { Allowed, Refused, Failed };
inline void PrintTo(RuleAnswer answer, std::ostream* out) {
    *out << (answer == RuleAnswer::Allowed ? "let through" : answer == RuleAnswer::Refused ? "refused" : "failed otherwise");
}

class RuleRolesScene {
public:
    explicit RuleRolesScene(const std::filesystem::path& rulesFolder);
    RuleRolesScene(const RuleRolesScene&) = delete;
    RuleRolesScene& operator=(const RuleRolesScene&) = delete;

    // The rules' load error, if any.
    const platform::OptionalError& loadError() const { return loadError_; }
    // Loads the rules of another folder in place of the scene's; answers their load error, if any.
    const platform::OptionalError& useRules(const std::filesystem::path& rulesFolder);

    // What the row's role is answered asking, on a fresh tree, what the row asks; why tells a failure.
    RuleAnswer ask(const RuleRolesTableFile& table, const RuleRoleRow& row, std::string& why);

    // The tree every row starts from, as the server stores it, for role asking (a one-to-one of its creator
    // alone when alone); setTree sets it on the server in place of all it held. Main thread only.
    static const nlohmann::json& treeOf(const std::string& role, bool alone);
    void setTree(const std::string& role, bool alone);
    platform::cloud::DatabaseServer& server();
    CloudPeer& peer(const std::string& role) { return *peers_.at(role); }

private:
    // Puts in, past the rules, what the row sets ("set": {path: value}) before it asks.
    void setGiven(const RuleRoleRow& row);
    RuleAnswer asks(const RuleRoleRow& row, std::string& why);
    RuleAnswer asksFile(const RuleRoleRow& row, std::string& why);
    RuleAnswer asksTopic(const RuleRoleRow& row, std::string& why);
    RuleAnswer asksSession(const RuleRoleRow& row, std::string& why);

    platform::LogCapture log_;  // the method trace, kept out of the output
    TestWorld world_{{{"database.wire", "json"}, {"auth.pbkdf2Iterations", "2"}}};
    platform::DeviceScope scope_{world_.device("phone")};  // the application's texts, as a phone reads them
    platform::OptionalError loadError_;
    std::map<std::string, std::unique_ptr<CloudPeer>> peers_;
    std::map<std::string, std::string> uids_;  // by role; a custom token's member's is its name
};

}  // namespace tandivo::test
