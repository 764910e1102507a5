// The scene the tables of roles are walked on, and how a row asks.
#include "tests/core/rule_roles_scene.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_RecordMode.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/string_tables.h"
#include "platform/video/video_error.h"
#include "platform/video/video_hub.h"
#include "tests/core/application_nodes.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using Nodes = ApplicationNodes;

constexpr int64_t kSceneTimeMs = 1000;
constexpr int64_t kYear2100Ms = 4102444800000;

const std::vector<std::string> kMembers = {"owner", "admin", "active", "pending", "left", "outsider"};
// The address of the member "verified", on neither list of the tree.
constexpr const char* kVerifiedAddress = "member@example.com";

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
// mailbox with an invitation, a post of the owner, a section of each type and the constants naming the
// administrators and sponsors (none of the members), and one conversation of each kind made by the owner.
json tree(const std::string& role, bool alone) {
    json root = {{"public", {{"APP_MIN_VERSION_ALLOWED", 100}}},
                 {"constants",
                  {{"ADMIN_EMAILS", {{"details", {{"value", "boss@example.com"}}}}},
                   {"SPONSOR_EMAILS", {{"details", {{"value", "sponsor@example.com"}}}}}}},
                 {"sections",
                  {{"normal", {{"details", {{"sectionId", "normal"}, {"section_type", "SECTION_TYPE_NORMAL"}}}}},
                   {"admin", {{"details", {{"sectionId", "admin"}, {"section_type", "SECTION_TYPE_ADMIN"}}}}},
                   {"sponsor", {{"details", {{"sectionId", "sponsor"}, {"section_type", "SECTION_TYPE_SPONSOR"}}}}}}},
                 {"mailbox", {{"owner", {{"invitations", {{"i0", Nodes::invitation("i0", "group", "owner", "admin")}}}}}}},
                 {"posts", {{"p0", Nodes::post("p0", "owner", "normal")}}}};
    for (const std::string& uid : kMembers) {
        root["users"][uid] = {{"public", Nodes::publicPart(uid, uid)}, {"private", {{"details", {{"language", "it"}}}}}};
        root["users_search"][uid] = Nodes::searchCopy(uid, uid);
        root["users_names"][Nodes::nameKey(Nodes::fullname(uid))] = uid;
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

// What a row's texts name, each by what is put in its place (see put).
using Names = std::map<std::string, std::string>;

Names namesOf(const RuleRoleRow& row, const std::map<std::string, std::string>& uids, int64_t nowMs) {
    const auto uidOf = [&uids](const std::string& role) { return uids.contains(role) ? uids.at(role) : role; };
    const auto kind = kKinds.find(row.kind);
    Names names = {
        {"{nowMs}", std::to_string(nowMs)},
        {"{uid}", uidOf(row.role)},
        {"{cid}", kind == kKinds.end() ? "" : kind->second.conversationId},
        {"{type}", kind == kKinds.end() ? "" : kind->second.type},
        {"{withAdmin}", kind == kKinds.end() ? "" : kind->second.withAdmin},
    };
    for (const auto& [role, uid] : uids) names["{" + role + "}"] = uid;
    return names;
}

// A text with its names put in (see put).
std::string text(std::string given, const Names& names) {
    for (const auto& [name, value] : names) {
        for (size_t at = given.find(name); at != std::string::npos; at = given.find(name, at + value.size()))
            given.replace(at, name.size(), value);
    }
    for (size_t at = given.find("{bytes:"); at != std::string::npos; at = given.find("{bytes:", at)) {
        const size_t end = given.find('}', at);
        if (end == std::string::npos) break;
        given.replace(at, end + 1 - at, std::string(std::stoul(given.substr(at + 7)), 'x'));
    }
    for (size_t at = given.find("{name:"); at != std::string::npos; at = given.find("{name:", at)) {
        const size_t end = given.find('}', at);
        if (end == std::string::npos) break;
        given.replace(at, end + 1 - at, Nodes::nameKey(given.substr(at + 6, end - at - 6)));
    }
    return given;
}

// The row's value with its names put in: {uid} the role asking, {cid}, {type} and {withAdmin} the kind's
// conversation, a role's name its member's uid; "{now}" the server's time placeholder, "{2100}" a time of that
// year, "{now+N}" and "{now-N}" the World's time when the row asks, N milliseconds on or back, "{bytes:N}" (in a
// path too) a text of N bytes, "{name:F}" the key of the entry claiming the full name F and "{keys:N}" an object
// of N keys k0, k1, ... each holding 1.
json put(const json& value, const Names& names) {
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, child] : value.items()) out[text(key, names)] = put(child, names);
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const json& child : value) out.push_back(put(child, names));
        return out;
    }
    if (!value.is_string()) return value;
    const std::string& given = value.get_ref<const std::string&>();
    if (given == "{now}") return serverTimestampPlaceholder();
    if (given == "{2100}") return kYear2100Ms;
    if ((given.starts_with("{now+") || given.starts_with("{now-")) && given.ends_with("}")) {
        const int64_t by = std::stoll(given.substr(5, given.size() - 6));
        return std::stoll(names.at("{nowMs}")) + (given[4] == '+' ? by : -by);
    }
    if (given.starts_with("{keys:") && given.ends_with("}")) {
        json keys = json::object();
        for (unsigned long i = 0, count = std::stoul(given.substr(6)); i < count; ++i) keys["k" + std::to_string(i)] = 1;
        return keys;
    }
    return text(given, names);
}

// value with each {JSON pointer: value} of patch put in.
json patched(json value, const json& patch) {
    for (const auto& [pointer, put] : patch.items()) value[json::json_pointer(pointer)] = put;
    return value;
}

// The application's node the entry names ({"@": "message", ...}), with its "patch" put in.
json node(const json& spec) {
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
    return patched(value, spec.value("patch", json::object()));
}

RuleAnswer answerOf(const platform::OptionalError& error, const char* domain, int refusal, std::string& why) {
    if (!error) return RuleAnswer::Allowed;
    if (error->domain == domain && error->code == refusal) return RuleAnswer::Refused;
    why = error->domain + " " + std::to_string(error->code) + ": " + error->description;
    return RuleAnswer::Failed;
}

}  // namespace

const std::vector<RuleRolesTableFile>& ruleRolesTables() {
    static const std::vector<RuleRolesTableFile> tables = {
        {"database", "database.roles.json", &MyTD_CloudRules::databaseRulesFile, RuleService::Database},
        {"storage", "storage.roles.json", &MyTD_CloudRules::storageRulesFile, RuleService::Storage},
        {"engine_database", "chat_engine.database.roles.json", &MyTD_CloudRules::chatEngineDatabaseRulesFile, RuleService::Database},
        {"engine_storage", "chat_engine.storage.roles.json", &MyTD_CloudRules::chatEngineStorageRulesFile, RuleService::Storage},
        {"push", "push.roles.json", &MyTD_CloudRules::pushRulesFile, RuleService::Push},
        {"video", "video.roles.json", &MyTD_CloudRules::videoRulesFile, RuleService::Video},
    };
    return tables;
}

// The tables sit with the tests of the source tree, beside its resources folder.
RuleRolesTable tableOf(const RuleRolesTableFile& table) {
    return RuleRolesTable(platform::StringTables::resourcesFolder().parent_path() / "tests" / "core" / "rules" / table.roles);
}

RuleRolesScene::RuleRolesScene(const std::filesystem::path& rulesFolder)
    : loadError_(MyTD_CloudRules::loadRules(world_.world(), rulesFolder)) {
    for (const std::string& uid : kMembers) {
        peers_.emplace(uid, std::make_unique<CloudPeer>(world_, uid));
        uids_[uid] = uid;
    }
    peers_.emplace("nobody", std::make_unique<CloudPeer>(world_, ""));
    // The member whose address is proved: signed up with it, as no custom token is.
    auto& auth = world_.world().shared<platform::cloud::AuthServer>();
    EXPECT_TRUE(auth.signUp(kVerifiedAddress, "secret1").ok());
    EXPECT_FALSE(auth.sendEmailVerification(kVerifiedAddress));
    EXPECT_FALSE(auth.confirmEmailVerification(auth.emailVerificationOutbox().back().code));
    const auto session = auth.signIn(kVerifiedAddress, "secret1");
    EXPECT_TRUE(session.ok());
    // A Device of its own, whose custom token's session the proved one replaces.
    auto& verified = *peers_.emplace("verified", std::make_unique<CloudPeer>(world_, "verified")).first->second;
    if (session.ok()) {
        uids_["verified"] = session.value->user.uid;
        verified.device().credentials().set({session.value->user.uid, session.value->idToken});
    }
}

platform::cloud::DatabaseServer& RuleRolesScene::server() {
    return world_.world().shared<platform::cloud::DatabaseServer>();
}

const platform::OptionalError& RuleRolesScene::useRules(const std::filesystem::path& rulesFolder) {
    loadError_ = MyTD_CloudRules::loadRules(world_.world(), rulesFolder);
    return loadError_;
}

const json& RuleRolesScene::treeOf(const std::string& role, bool alone) {
    // Made once a process for each role: a walk asks thousands of rows.
    static std::map<std::pair<std::string, bool>, json> made;
    auto found = made.find({role, alone});
    if (found == made.end()) {
        found = made.emplace(std::pair{role, alone}, json{{kEnvironmentRootName, tree(role, alone)}, {"apps", engineScene()}}).first;
    }
    return found->second;
}

void RuleRolesScene::setTree(const std::string& role, bool alone) { EXPECT_FALSE(server().setValue("", treeOf(role, alone))); }

void RuleRolesScene::setGiven(const RuleRoleRow& row) {
    const json given = row.entry.value("set", json::object());
    const Names names = namesOf(row, uids_, world_.world().nowMs());
    for (const auto& [path, value] : given.items()) EXPECT_FALSE(server().setValue(text(path, names), put(value, names)));
}

RuleAnswer RuleRolesScene::ask(const RuleRolesTableFile& table, const RuleRoleRow& row, std::string& why) {
    switch (table.service) {
    case RuleService::Database: return asks(row, why);
    case RuleService::Storage: return asksFile(row, why);
    case RuleService::Push: return asksTopic(row, why);
    case RuleService::Video: return asksSession(row, why);
    }
    return RuleAnswer::Failed;
}

// What the row's role is answered asking what the row asks in the database.
RuleAnswer RuleRolesScene::asks(const RuleRoleRow& row, std::string& why) {
    const json& entry = row.entry;
    setTree(row.role, row.entry.value("alone", false));
    const Names names = namesOf(row, uids_, world_.world().nowMs());
    const std::string at = text(row.entry.value("at", ""), names);
    setGiven(row);
    if (entry.value("without", false)) {
        EXPECT_FALSE(server().setValue(at, nullptr));
    }
    CloudPeer& peer = *peers_.at(row.role);
    const auto answer = [&why](const platform::OptionalError& error) {
        return answerOf(error, platform::cloud::kDatabaseErrorDomain,
                        static_cast<int>(platform::cloud::DatabaseError::PermissionDenied), why);
    };
    if (row.op == "read") return answer(peer.read(at));
    if (row.op == "delete") return answer(peer.write(at, nullptr));
    json value = put(entry.value("value", json()), names);
    if (value.is_object() && value.contains("@")) {
        value = node(value);
    } else if (value.is_object() && value.contains("patch")) {
        const json patch = value["patch"];
        value.erase("patch");
        value = patched(value, patch);
    }
    return answer(peer.write(at, value, entry.value("merge", false)));
}

// What the row's role is answered asking what the row asks of the file at the row's path. A create finds
// no file there; a read, change or delete finds one, uploaded first by the role the row names ("file"),
// else stored by the World past the rules, before what the row sets. A create or change uploads the row's
// value: {"size": bytes, "type": content type}, each a small picture's when left out, or exactly the bytes
// of its "content", which the storage refuses as a bad argument, past the rules, when they do not start as
// the type's must.
RuleAnswer RuleRolesScene::asksFile(const RuleRoleRow& row, std::string& why) {
    setTree(row.role, row.entry.value("alone", false));
    const Names names = namesOf(row, uids_, world_.world().nowMs());
    const std::string at = text(row.entry.value("at", ""), names);
    if (row.op == "create") {
        EXPECT_FALSE(row.entry.contains("file")) << "a create finds no file there";
    } else if (row.entry.contains("file")) {
        EXPECT_FALSE(peers_.at(text(row.entry.value("file", ""), names))->put(at, "first"));
    } else {
        EXPECT_FALSE(world_.world().shared<platform::cloud::StorageServer>().storeFile(at, platform::bytesOf("first"), "image/jpeg").error);
    }
    // What the row sets comes after the upload: the uploader may have left the conversation since.
    setGiven(row);
    CloudPeer& peer = *peers_.at(row.role);
    const auto answer = [this, &why, &at](const platform::OptionalError& error) {
        // The next row finds no file here, as on a fresh scene.
        (void)world_.world().shared<platform::cloud::StorageServer>().deleteFile(at);
        return answerOf(error, platform::cloud::kStorageErrorDomain,
                        static_cast<int>(platform::cloud::StorageError::Unauthorized), why);
    };
    if (row.op == "read") return answer(peer.readFile(at));
    if (row.op == "delete") return answer(peer.remove(at));
    // The upload's size and content type, when the row names them, else a small picture.
    json upload = put(row.entry.value("value", json::object()), names);
    if (upload.contains("patch")) {
        const json patch = upload["patch"];
        upload.erase("patch");
        upload = patched(upload, patch);
    }
    const std::string type = upload.value("type", "image/jpeg");
    if (upload.contains("content")) {
        const platform::OptionalError refused = peer.putBytes(at, upload["content"].get<std::string>(), type);
        if (refused && refused->domain == platform::cloud::kStorageErrorDomain &&
            refused->code == static_cast<int>(platform::cloud::StorageError::InvalidArgument))
            return RuleAnswer::Refused;
        return answer(refused);
    }
    return answer(upload.contains("size") ? peer.putOfSize(at, upload["size"].get<size_t>(), type) : peer.put(at, "second", type));
}

// What the row's role is answered subscribing a Device of its own to the topic at the row's path
// ("topics/<topic>"), signed in as the role.
RuleAnswer RuleRolesScene::asksTopic(const RuleRoleRow& row, std::string& why) {
    setTree(row.role, row.entry.value("alone", false));
    setGiven(row);
    const Names names = namesOf(row, uids_, world_.world().nowMs());
    const std::vector<std::string> at = platform::cloud::RuleSet::splitPath(text(row.entry.value("at", ""), names));
    if (row.op != "read" || at.size() != 2 || at[0] != "topics") {
        why = "a topic's row reads topics/<topic>";
        return RuleAnswer::Failed;
    }
    auto& push = world_.world().shared<platform::cloud::PushServer>();
    const std::string idToken = peers_.at(row.role)->device().credentials().get().idToken;
    const platform::OptionalError refused = push.subscribe(push.registerDevice(peers_.at(row.role)->device().name(), idToken).value.value(), at[1], idToken);
    return answerOf(refused, platform::cloud::kPushErrorDomain, static_cast<int>(platform::cloud::PushError::PermissionDenied), why);
}

// What the row's role is answered connecting to the video session at the row's path
// ("sessions/<conversation>/<session>") with a token the hub issues it for that session, from its Device.
RuleAnswer RuleRolesScene::asksSession(const RuleRoleRow& row, std::string& why) {
    setTree(row.role, row.entry.value("alone", false));
    setGiven(row);
    const Names names = namesOf(row, uids_, world_.world().nowMs());
    const std::vector<std::string> at = platform::cloud::RuleSet::splitPath(text(row.entry.value("at", ""), names));
    if (row.op != "read" || at.size() != 3 || at[0] != "sessions") {
        why = "a session's row reads sessions/<conversation>/<session>";
        return RuleAnswer::Failed;
    }
    auto& hub = world_.world().shared<platform::video::VideoHub>();
    platform::Device& device = peers_.at(row.role)->device();
    // Nobody signed in has no token of its own: it asks with the owner's.
    const std::string uid = uids_.contains(row.role) ? uids_.at(row.role) : "owner";
    std::optional<platform::video::VideoHubEvent> heard;
    const uint64_t connection = hub.connect({hub.projectKey(), at[2], hub.issueToken(at[2], uid), device.weak_from_this(),
                                             [&heard](const platform::video::VideoHubEvent& event) {
                                                 if (!heard) heard = event;
                                             },
                                             at[1]});
    world_.drain();
    hub.drop(connection);
    if (!heard) {
        why = "the hub said nothing";
        return RuleAnswer::Failed;
    }
    if (heard->kind == platform::video::VideoHubEvent::Kind::Connected) return RuleAnswer::Allowed;
    const auto refusal = static_cast<int>(heard->error ? heard->error->code : 0);
    const bool refused = refusal == static_cast<int>(platform::video::VideoErrorCode::NotInConversation) ||
                         refusal == static_cast<int>(platform::video::VideoErrorCode::NotTokenUser);
    if (!refused) why = heard->error ? heard->error->description : "neither admitted nor refused";
    return refused ? RuleAnswer::Refused : RuleAnswer::Failed;
}

}  // namespace tandivo::test
