/*
 * Turns a group into and out of its cloud JSON and the comma text kept in the local store, and
 * builds the database references and ownership test that rest on the current Device. Snapshots are
 * read by groupFromSnapshotFactory and asDictionary makes the form to write; member ids pass
 * through a list on their way between the map and the text. Contact records are filled in later on
 * a copy, and until then ownerFullname answers the owner's id.
 */
#include "chat_engine/ChatGroup.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {

ChatGroup::ChatGroup(std::string id, std::string groupName) : groupId(std::move(id)), name(std::move(groupName)) {}

ChatGroup ChatGroup::groupFromSnapshotFactory(const platform::cloud::DataSnapshot& snapshot) {
    const nlohmann::json value = snapshot.value();
    ChatGroup group;
    group.key = snapshot.key();
    group.groupId = snapshot.key();
    group.owner = textValue(value, "owner");
    group.name = textValue(value, "name");
    if (auto members = objectValue(value, "members")) {
        // The stored flag is ignored: a member whose value is 0 or false still counts as one,
        // because membership is the presence of the key.
        for (const auto& [id, flag] : members->items()) group.members[id] = 1;
    }
    group.createdOn = integerValue(value, "createdOn").value_or(0);
    return group;
}

nlohmann::json ChatGroup::asDictionary() const {
    nlohmann::json memberMap = nlohmann::json::object();
    for (const auto& [id, flag] : members) memberMap[id] = flag;
    // The record's own createdOn is not sent; the server puts in its time at the write. The
    // doubled braces matter: they make the object {".sv": "timestamp"}, where a single pair would
    // make a two-element array.
    nlohmann::json dictionary = {{"members", memberMap}, {"createdOn", {{".sv", "timestamp"}}}};
    if (owner) dictionary["owner"] = *owner;
    if (name) dictionary["name"] = *name;
    return dictionary;
}

platform::cloud::DatabaseReference ChatGroup::reference() const {
    return platform::cloud::Database::of(platform::Device::current())
        .reference(ChatUtil::groupsPath())
        .child(groupId.value_or(""));
}

std::string ChatGroup::memberPath(const std::string& userId) { return platform::format("members/%@", {userId}); }

platform::cloud::DatabaseReference ChatGroup::memberReference(const std::string& userId) const {
    return reference().child(memberPath(userId));
}

bool ChatGroup::imAdmin() const {
    auto manager = ChatManager::getInstance();
    return manager && manager->loggedUser && manager->loggedUser->userId && owner &&
           *manager->loggedUser->userId == *owner;
}

void ChatGroup::completeGroupMembersMetadataWithCompletionBlock(std::function<void(const ChatGroup& completed)> done) const {
    // The lookup works on a copy of the group, so this object may change or go away meanwhile and
    // never gets membersFull itself; use the one passed to done, which must be callable.
    ChatContactsDB::getSharedInstance().getMultipleContactsByIdsSyncronized(
        membersDictionary2Array(members), [group = *this, done = std::move(done)](std::vector<ChatUser> contacts) mutable {
            // The store's tasks run with the Device that queued them current; the record changes on its
            // main queue, where its owner reads it.
            platform::Device::current().mainQueue().async(
                [group = std::move(group), contacts = std::move(contacts), done = std::move(done)]() mutable {
                    group.membersFull = std::move(contacts);
                    done(group);
                });
        });
}

std::string ChatGroup::ownerFullname() const {
    std::optional<std::string> found;
    if (membersFull) {
        for (const ChatUser& member : *membersFull) {
            // The first test keeps a contact without an id from matching a group without an owner,
            // since two empty optionals compare equal.
            if (member.userId && member.userId == owner) found = member.fullname();
        }
    }
    return found ? *found : owner.value_or("");
}

ChatGroup::Members ChatGroup::membersArray2Dictionary(const std::vector<std::string>& ids) {
    Members members;
    for (const auto& id : ids) members[id] = 1;
    return members;
}

std::vector<std::string> ChatGroup::membersDictionary2Array(const Members& members) {
    std::vector<std::string> ids;
    ids.reserve(members.size());
    for (const auto& [id, flag] : members) ids.push_back(id);
    return ids;
}

// An id must not contain a comma, or membersString2Array reads it back as two.
std::string ChatGroup::membersArray2String(const std::vector<std::string>& ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ",";
        text += ids[i];
    }
    return text;
}

std::string ChatGroup::membersDictionary2String(const Members& members) {
    return membersArray2String(membersDictionary2Array(members));
}

std::vector<std::string> ChatGroup::membersString2Array(const std::string& text) {
    std::vector<std::string> ids;
    size_t start = 0;
    // For "a, b," the pieces are "a", " b" (trimmed to "b") and an empty last one, which is
    // dropped. When no comma is left, find gives npos, min cuts it to the text's size, and start
    // then passes the size and ends the loop.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        std::string id = trimmedText(std::string_view(text).substr(start, end - start));
        if (!id.empty()) ids.push_back(std::move(id));
        start = end + 1;
    }
    return ids;
}

ChatGroup::Members ChatGroup::membersString2Dictionary(const std::string& text) {
    return membersArray2Dictionary(membersString2Array(text));
}

}  // namespace tandivo::chat
