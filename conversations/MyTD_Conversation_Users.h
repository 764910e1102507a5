#pragma once
// A conversation's members (conversations/<cid>/info/users), keyed in a dictionary by each member's own
// userId, with the tests and lists the managers and screens take from them: the peer of a one-to-one
// conversation, the active members, those who had joined by a given time, and the participants' names. A
// plain value collection (MyTD_RecordCollection) without a lock: one thread works on it at a time, and it
// is handed to another thread as a copy.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversations/MyTD_Conversation_Lookups.h"
#include "conversations/MyTD_Conversation_User.h"
#include "core/MyTD_RecordCollection.h"
#include "platform/foundation/error.h"

namespace tandivo {

struct MyTD_Conversation_Users
    : MyTD_RecordCollection<MyTD_Conversation_Users, MyTD_Conversation_User, &MyTD_Conversation_User::userId> {
    static constexpr std::string_view kRecordName = "MyTD_Conversation_Users";

    // (names joined by ",", the error of the last lookup or none).
    using NamesCompletion =
        std::function<void(const std::string& names, const std::optional<platform::Error>& error)>;
    // Answers one member's profile, before returning or later on any thread, exactly once.
    using ProfileLookup =
        std::function<void(const std::string& userId, const MyTD_Conversation_Lookups::ProfileCompletion& completion)>;

    // The first member of that user id (exact text), or nullptr; valid until the list changes.
    MyTD_Conversation_User* getUserById(std::string_view userId);
    const MyTD_Conversation_User* getUserById(std::string_view userId) const;
    // A known member takes the other's values through copy (its typing mark stays); a new one is appended.
    // Answers the member in the list.
    MyTD_Conversation_User& insertUpdateUser(const MyTD_Conversation_User& user);
    // The largest timestamp_status_update (the first of equal maxima); 0 without members.
    int64_t getMaxTimestampUpdate() const;
    // The members whose timestamp_status_update is time, in list order.
    std::vector<MyTD_Conversation_User> getUsersWithTimestampUpdate(int64_t time) const;

    // The first member, in list order, who is someone and not the logged user; none when there is no such
    // member (only the logged user, no members, or members without a user id).
    std::optional<std::string> getOtherUserIn1v1Conversation() const;
    // The members whose status is "ACTIVE", in list order.
    std::vector<MyTD_Conversation_User> getAllUserActive() const;
    // The "ACTIVE" members who joined strictly before timestamp (a joining time of 0 is no joining).
    std::vector<MyTD_Conversation_User> getAllUserAlreadyJoinAtThisTimestamp(int64_t timestamp) const;

    // The full names of every member, the logged user too, in list order, joined by "," without blanks.
    // The members are those of the call: the walk goes over its own copy, one lookup after the other, and
    // never nests a call per member, however the lookups answer. A member whose profile cannot be read is
    // left out, and so is one without a user id, for whom no lookup starts (it counts as a failed lookup
    // with the generic error 0). The completion (may be empty) comes on the thread of the last answer,
    // before the call returns when every answer does; no members: ("", none) at once.
    void getPartecipantsList(NamesCompletion completion) const;
    // The same walk over the given profile source; the form above uses MyTD_Conversation_Lookups.
    void getPartecipantsList(ProfileLookup lookup, NamesCompletion completion) const;
};

}  // namespace tandivo
