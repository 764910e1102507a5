// The tables of roles beside the shipped rule files, walked row by row through members' raw clients with the
// rules loaded as the application loads them: each row's role asks once, on a fresh scene, and is answered
// as the table says. Each table names every branch of its rule file and every operation on it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_RecordMode.h"
#include "platform/cloud/storage/server.h"
#include "tests/core/application_nodes.h"
#include "tests/core/cloud_core_fixture.h"
#include "tests/core/rule_roles_table.h"
#include "tests/support/cloud_peer.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

constexpr int64_t kSceneTimeMs = 1000;
constexpr int64_t kYear2100Ms = 4102444800000;

const std::vector<std::string> kMembers = {"owner", "admin", "active", "pending", "left", "outsider"};

struct Kind {
    std::string conversationId;
    std::string type;
    std::string withAdmin;
};
const std::map<std::string, Kind> kKinds = {
    {"1_V_1", {"one", "1_V_1", "DISABLED"}},
    {"PRIVATE_GROUP", {"group", "PRIVATE_GROUP", "ENABLED"}},
    {"PRIVATE_GROUP_WITHOUT_ADMIN", {"open", "PRIVATE_GROUP", "DISABLED"}},
    {"PUBLIC_GROUP", {"public", "PUBLIC_GROUP", "DISABLED"}},
};

// What a scene holds as the server stored it: the placeholders of a creation are the scene's time.
json stored(json node) {
    if (node.is_object() && node.size() == 1 && node.contains(".sv")) return kSceneTimeMs;
    if (node.is_object()) {
        for (auto& [key, child] : node.items()) child = stored(child);
    }
    return node;
}

// Each kind's member entries: a one-to-one holds its creator and one other, the role asking when it is an
// active member or one who left, else the one invited (the creator alone when the row says so).
std::map<std::string, std::string> membersOf(const std::string& kind, const std::string& role, bool alone) {
    if (kind == "1_V_1") {
        if (alone) return {{"owner", "ACTIVE"}};
        if (role == "active" || role == "left") return {{"owner", "ACTIVE"}, {role, role == "active" ? "ACTIVE" : "LEFT"}};
        return {{"owner", "ACTIVE"}, {"pending", "PENDING"}};
    }
    if (kind == "PRIVATE_GROUP")
        return {{"owner", "ACTIVE"}, {"admin", "ACTIVE"}, {"active", "ACTIVE"}, {"pending", "PENDING"}, {"left", "LEFT"}};
    if (kind == "PRIVATE_GROUP_WITHOUT_ADMIN")
        return {{"owner", "ACTIVE"}, {"active", "ACTIVE"}, {"pending", "PENDING"}, {"left", "LEFT"}};
    return {{"owner", "ACTIVE"}};
}

json conversation(const std::string& kindName, const std::string& role, bool alone) {
    const Kind& kind = kKinds.at(kindName);
    MyTD_Conversation made = Nodes::groupRecord(kind.conversationId, "owner", kind.withAdmin);
    made.details.conversation_type = kind.type;
    made.details.adminId = kindName == "PRIVATE_GROUP" ? "admin" : "owner";
    made.details.streamingId = "session-" + kind.conversationId;
    if (kind.type == "PUBLIC_GROUP") made.details.postId = "p0";
    json info = made.getDictionary(DATA_FOR_SERVER_CREATION);
    info["users"] = json::object();
    std::vector<std::string> recipients;
    for (const auto& [userId, status] : membersOf(kindName, role, alone)) {
        info["users"][userId] = Nodes::member(userId, status);
        if (userId != "owner") recipients.push_back(userId);
    }
    return {{"info", info},
            {"messages", {{"m0", Nodes::message("m0", kind.conversationId, "owner", "hello", recipients, kind.type)}}}};
}

// The tree every row starts from: each member's public and private parts and search copy, the owner's
// mailbox with an invitation, a post of the owner, the sections and constants, and one conversation of each
// kind made by the owner.
json scene(const std::string& role, bool alone) {
    json root = {{"public", {{"APP_MIN_VERSION_ALLOWED", 100}}},
                 {"constants", {{"ADMIN_EMAILS", {{"details", {{"value", "boss@example.com"}}}}}}},
                 {"sections", {{"normal", {{"details", {{"sectionId", "normal"}, {"section_type", "SECTION_TYPE_NORMAL"}}}}}}},
                 {"mailbox", {{"owner", {{"invitations", {{"i0", Nodes::invitation("i0", "group", "owner", "admin")}}}}}}},
                 {"posts", {{"p0", Nodes::post("p0", "owner", "normal")}}}};
    for (const std::string& uid : kMembers) {
        root["users"][uid] = {{"public", Nodes::publicPart(uid, uid)}, {"private", {{"details", {{"language", "it"}}}}}};
        root["users_search"][uid] = Nodes::searchCopy(uid, uid);
    }
    for (const auto& [name, kind] : kKinds) root["conversations"][kind.conversationId] = conversation(name, role, alone);
    return stored(root);
}

// The chat engine's tree under the tenant "chat": each member's own node with a conversation, contact and
// presence, and the owner's group with the active member in it.
json engineScene() {
    const json group = {{"owner", "owner"}, {"name", "Ward"}, {"members", {{"owner", 1}, {"active", 1}}}, {"createdOn", kSceneTimeMs}};
    json chat = {{"groups", {{"g0", group}}}};
    for (const std::string& uid : kMembers) {
        const json conversation = {{"last_message_text", "hello"}, {"timestamp", kSceneTimeMs}, {"is_new", true}};
        chat["users"][uid] = {{"conversations", {{"c0", conversation}}}};
        chat["contacts"][uid] = {{"uid", uid}, {"firstname", uid}, {"lastname", "Member"},
                                 {"imageurl", ""}, {"timestamp", kSceneTimeMs}};
        chat["presence"][uid] = {{"connections", {{"d0", true}}}, {"lastOnline", kSceneTimeMs}};
    }
    return {{"chat", chat}};
}

class MyTD_RuleRolesTest : public CloudCoreTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(MyTD_CloudRules::loadRules(world.world()));
        for (const std::string& uid : kMembers) peers_.emplace(uid, std::make_unique<CloudPeer>(world, uid));
        peers_.emplace("nobody", std::make_unique<CloudPeer>(world, ""));
    }

    // The row's text with its names put in: {uid} the role asking, {cid}, {type} and {withAdmin} the kind's
    // conversation, a role's name its member; "{now}" the server's time placeholder and "{2100}" a time of
    // that year.
    json put(const json& value, const RuleRoleRow& row) const {
        if (value.is_object()) {
            json out = json::object();
            for (const auto& [key, child] : value.items()) out[text(key, row)] = put(child, row);
            return out;
        }
        if (value.is_array()) {
            json out = json::array();
            for (const json& child : value) out.push_back(put(child, row));
            return out;
        }
        if (!value.is_string()) return value;
        const std::string& given = value.get_ref<const std::string&>();
        if (given == "{now}") return serverTimestampPlaceholder();
        if (given == "{2100}") return kYear2100Ms;
        return text(given, row);
    }
    static std::string text(std::string given, const RuleRoleRow& row) {
        const auto kind = kKinds.find(row.kind);
        std::map<std::string, std::string> names = {
            {"{uid}", row.role},
            {"{cid}", kind == kKinds.end() ? "" : kind->second.conversationId},
            {"{type}", kind == kKinds.end() ? "" : kind->second.type},
            {"{withAdmin}", kind == kKinds.end() ? "" : kind->second.withAdmin},
        };
        for (const std::string& uid : kMembers) names["{" + uid + "}"] = uid;
        for (const auto& [name, value] : names) {
            for (size_t at = given.find(name); at != std::string::npos; at = given.find(name, at + value.size()))
                given.replace(at, name.size(), value);
        }
        return given;
    }

    // The application's node the entry names ({"@": "message", ...}), with its "patch" applied.
    static json node(const json& spec) {
        const std::string made = spec.value("@", "");
        const auto field = [&](const char* key) { return spec.value(key, std::string()); };
        json value;
        if (made == "publicPart") value = Nodes::publicPart(field("of"), field("of"));
        else if (made == "searchCopy") value = Nodes::searchCopy(field("of"), field("of"));
        else if (made == "member") value = Nodes::member(field("of"), field("status"));
        else if (made == "invitation") value = Nodes::invitation(field("key"), field("cid"), field("invited"), field("by"));
        else if (made == "post") value = Nodes::post(field("id"), field("creator"), field("section"));
        else if (made == "message")
            value = Nodes::message(field("id"), field("cid"), field("sender"), "hi",
                                   spec.value("recipients", std::vector<std::string>{}), field("type"));
        else if (made == "systemMessage")
            value = Nodes::systemMessage(field("id"), field("cid"), field("sender"), field("key"), field("type"));
        else if (made == "conversation") {
            MyTD_Conversation record = Nodes::groupRecord(field("cid"), field("creator"), field("withAdmin"));
            record.details.conversation_type = field("type");
            value = record.getDictionary(DATA_FOR_SERVER_CREATION);
        } else {
            ADD_FAILURE() << "no node " << made;
        }
        const json patch = spec.value("patch", json::object());
        for (const auto& [pointer, patched] : patch.items()) value[json::json_pointer(pointer)] = patched;
        return value;
    }

    // The row's path, on a fresh scene.
    std::string arrange(const RuleRoleRow& row) {
        EXPECT_FALSE(server().setValue(kEnvironmentRootName, scene(row.role, row.entry.value("alone", false))));
        EXPECT_FALSE(server().setValue("apps", engineScene()));
        return text(row.entry.value("at", ""), row);
    }

    // Whether the row's role is let do what the row asks in the database.
    bool asks(const RuleRoleRow& row) {
        const json& entry = row.entry;
        const std::string at = arrange(row);
        if (entry.value("without", false)) {
            EXPECT_FALSE(server().setValue(at, nullptr));
        }
        CloudPeer& peer = *peers_.at(row.role);
        if (row.op == "read") return peer.mayRead(at);
        if (row.op == "delete") return !peer.write(at, nullptr);
        json value = put(entry.value("value", json()), row);
        if (value.is_object() && value.contains("@")) value = node(value);
        return !peer.write(at, value, entry.value("merge", false));
    }

    // Whether the row's role is let do what the row asks of the file at the row's path: the file uploaded
    // there first by the role the row names, else none there.
    bool asksFile(const RuleRoleRow& row) {
        const std::string at = arrange(row);
        (void)world.world().shared<platform::cloud::StorageServer>().deleteFile(at);  // none there is as good
        if (row.entry.contains("file")) {
            EXPECT_FALSE(peers_.at(text(row.entry.value("file", ""), row))->put(at, "first"));
        }
        CloudPeer& peer = *peers_.at(row.role);
        if (row.op == "read") return peer.mayReadFile(at);
        if (row.op == "delete") return !peer.remove(at);
        return !peer.put(at, "second");
    }

    std::map<std::string, std::unique_ptr<CloudPeer>> peers_;
};

// Every branch of the rule file is in the table and every branch of the table in the rule file, each with
// all four operations; no operation names a role twice, and each names the outsider and nobody.
void expectCovers(const std::vector<RuleRoleRow>& rows, const std::filesystem::path& rulesFile) {
    const std::set<std::string> branches = RuleRolesTable::branchesOf(rulesFile);
    ASSERT_FALSE(branches.empty()) << rulesFile;
    std::map<std::string, std::set<std::string>> ops;
    std::map<std::string, std::multiset<std::string>> asked;
    for (const RuleRoleRow& row : rows) {
        EXPECT_TRUE(branches.contains(row.branch)) << row.branch << " is no branch of " << rulesFile;
        ops[row.branch].insert(row.op);
        asked[row.branch + " " + row.op + " " + row.kind + " " + row.entry.value("what", "")].insert(row.role);
    }
    for (const std::string& branch : branches) {
        EXPECT_EQ(ops[branch], (std::set<std::string>{"change", "create", "delete", "read"})) << branch;
    }
    for (const auto& [what, roles] : asked) {
        EXPECT_EQ(roles.size(), std::set<std::string>(roles.begin(), roles.end()).size()) << what << ": a role twice";
        EXPECT_TRUE(roles.contains("outsider") && roles.contains("nobody")) << what;
    }
}

TEST_F(MyTD_RuleRolesTest, EveryTableHoldsRowByRow) {
    struct Table {
        std::filesystem::path rules;
        const char* roles;
        bool files;  // storage rules: the rows ask of files
    };
    const Table tables[] = {
        {MyTD_CloudRules::databaseRulesFile(), "database.roles.json", false},
        {MyTD_CloudRules::storageRulesFile(), "storage.roles.json", true},
        {MyTD_CloudRules::chatEngineDatabaseRulesFile(), "chat_engine.database.roles.json", false},
        {MyTD_CloudRules::chatEngineStorageRulesFile(), "chat_engine.storage.roles.json", true},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.roles);
        const std::vector<RuleRoleRow> rows = RuleRolesTable(table.rules.parent_path() / table.roles).rows();
        expectCovers(rows, table.rules);
        for (const RuleRoleRow& row : rows) {
            SCOPED_TRACE(row.branch + " " + row.op + " " + row.kind + " by " + row.role + ": " + row.entry.value("what", ""));
            EXPECT_EQ(table.files ? asksFile(row) : asks(row), row.allowed);
        }
    }
}

// A notice shows its text alone, without its sender: the cloud admits one only as the application words it,
// the string table's text around the sender's own name; any other text goes as a message under the name.
TEST_F(MyTD_RuleRolesTest, ANoticeIsWordedAsTheApplicationWordsItAroundTheSendersOwnName) {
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
        {"a joining with more after it", "", own + " è entrato nella conversazione, scrivete a lui", false},
        {"a joining without the name", "", "è entrato nella conversazione", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ASSERT_FALSE(server().setValue(kEnvironmentRootName, scene("active", false)));
        json notice =
            Nodes::systemMessage("n1", "open", "active", each.key.empty() ? "strloc_mytd_Message_System_Join" : each.key);
        if (each.key.empty()) notice["details"]["text"] = each.text;
        const std::string at = Nodes::path("conversations/open/messages/n1");
        EXPECT_EQ(!peers_.at("active")->write(at, notice), each.accepted);
        // The same text as a message goes, shown under the sender's name.
        json message = Nodes::message("n1", "open", "active", notice["details"]["text"].get<std::string>());
        ASSERT_FALSE(server().setValue(at, nullptr));
        EXPECT_FALSE(peers_.at("active")->write(at, message));
    }
}

}  // namespace
}  // namespace tandivo::test
