#pragma once
// A group of the chat engine: its cloud form, its snapshot reader, its members (a map of user id to 1,
// the creator included) and the member conversions between that map, lists and the store's comma text.
// A plain value; any thread, one thread at a time per copy (reference and imAdmin use the current
// Device's engine).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatUser.h"
#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/reference.h"

namespace tandivo::chat {

struct ChatGroup {
    using Members = std::map<std::string, int>;
    // The most members a group has, its owner included; the cloud's rules refuse a larger one.
    static constexpr size_t kMaxMembers = 100;

    Text key;
    Text groupId;
    Text tempId;
    Text user;  // whose copy this is
    Text name;
    Text owner;
    int64_t createdOn = 0;  // milliseconds since 1970
    Members members;
    std::optional<std::vector<ChatUser>> membersFull;  // the members' contact records, once filled

    ChatGroup() = default;
    ChatGroup(std::string groupId, std::string name);

    // The group of a snapshot of any group node: the key as key and groupId, "owner", "name", "members"
    // (an object; every key becomes a member) and "createdOn" in milliseconds. Values of another type
    // than expected read as absent.
    static ChatGroup groupFromSnapshotFactory(const platform::cloud::DataSnapshot& snapshot);
    // The cloud form: "owner", "name", "members" and the server-timestamp placeholder as "createdOn".
    nlohmann::json asDictionary() const;

    // The signed-in user's copy: /apps/<tenant>/users/<me>/groups/<groupId>.
    platform::cloud::DatabaseReference reference() const;
    // "members/<id>".
    static std::string memberPath(const std::string& userId);
    platform::cloud::DatabaseReference memberReference(const std::string& userId) const;

    bool isMember(const std::string& userId) const { return members.contains(userId); }
    // Whether the engine's signed-in user owns the group.
    bool imAdmin() const;
    // The owner's full name from membersFull, else the owner's id.
    std::string ownerFullname() const;

    // Looks up the members' contacts in the contacts store and answers, on the main queue, this group with
    // membersFull set to them (members without a stored contact are left out).
    void completeGroupMembersMetadataWithCompletionBlock(std::function<void(const ChatGroup& completed)> done) const;

    // ---- member conversions ----
    static Members membersArray2Dictionary(const std::vector<std::string>& ids);
    static std::vector<std::string> membersDictionary2Array(const Members& members);
    // The ids joined by "," (no blanks); "" for none.
    static std::string membersArray2String(const std::vector<std::string>& ids);
    static std::string membersDictionary2String(const Members& members);
    // Split at ",", each piece trimmed, empty pieces dropped.
    static std::vector<std::string> membersString2Array(const std::string& text);
    static Members membersString2Dictionary(const std::string& text);
};

}  // namespace tandivo::chat
