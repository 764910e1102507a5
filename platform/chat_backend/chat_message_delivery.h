#pragma once
// The backend's work on messages: it completes a member's new message and copies it to the other
// participants with their conversation rows and a push to their devices, and raises the sender's copy to 250
// (received) and 300 (seen). It keeps nothing of its own: every decision reads the tree, so a message is
// delivered once however often it is asked (a copy already holding the id is never written again).
// Owned by the ChatBackendService; called on its observer queue and at its start, one call at a time.
//
// What others see of a message is the backend's to say: its time is the backend's own, and the sender's
// name comes from the sender's contact (apps/<tenant>/contacts/<uid>, "<firstname> <lastname>"); a name
// the sending client wrote reaches nobody. With no name in the contact, copies and rows carry none and the
// push title is the sender's id.
//
// A push goes to each registration listed under the recipient's instances that the recipient holds at the
// push service now; one the service refuses (another member's, or ended by a password reset) is removed
// from the list.
//
// Every status the backend raises on a sender's copy (250, 300) comes with its time under
// kStatusTimestampKey, so a client that was not listening reads the changes it missed in one query. The
// stamp is the backend's alone: the rules refuse it from clients, a copy never carries it to another
// member, and one found in a new message is cleared.
//
// Groups: the main node apps/<tenant>/groups/<g> decides who receives, among its members those who are
// accounts of the World; a message from a non-member reaches nobody, and so does one to a group of more
// than kMaxGroupMembers (the rules admit no larger group; one stored past them is not fanned out). Copies
// carry the message format's keys only, so one message costs each recipient at most one copy and one
// conversation row, each within kMaxMessageBytes as stored.
//
// Ticks in a group count every member: the sender's copy turns 250 when each member now in the group who
// holds a copy has received it (its client wrote 200 into its copy), and 300 when each has read it. A
// member's reading is kept in its own copies (300, unstamped), so a later receipt cannot undo it; one who
// joined after the message holds no copy and does not count, nor does one who left, so a change of members
// counts the group's messages again. A receipt or a reading
// by one who is not a member now (a copy and a row are their owner's to write, whatever they claim)
// raises nothing.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class World;
}

namespace platform::chat_backend {

// The key of a message's latest status change time (server milliseconds); the engine's rules index it.
inline constexpr const char* kStatusTimestampKey = "status_timestamp";

class ChatMessageDelivery {
public:
    static constexpr int kSent = 100;
    static constexpr int kReceived = 250;
    static constexpr int kSeen = 300;
    static constexpr int kReceiptStatus = 200;  // what the recipient's client writes into its copy
    // The most members a group has; the engine's database rules hold the same number.
    static constexpr size_t kMaxGroupMembers = 100;
    // The most bytes of JSON one recipient's copy of a message takes as stored: the rules bound each key's
    // length in bytes, which the largest plain message meets, but a text of control characters stores six
    // bytes for each. A message whose copy would take more reaches nobody.
    static constexpr size_t kMaxMessageBytes = 150'000;

    explicit ChatMessageDelivery(World& world) : world_(world) {}

    // The message messageId that owner wrote into its copy of conversation: stamps it and delivers it to the
    // participants whose copy does not hold that id yet. Unless created is set (the member's commit made the
    // node, whatever it claims), a message already carrying "sender" counts as delivered.
    void deliver(const std::string& tenant, const std::string& owner, const std::string& conversation,
                 const std::string& messageId, bool created);
    // owner's client marked the message of its copy received (statusBefore: its copy's status before): the
    // sender's copy turns 250, in a group once every member has received it.
    void received(const std::string& tenant, const std::string& owner, const std::string& conversation,
                  const std::string& messageId, int statusBefore);
    // owner marked its conversation row read: the other participant's messages to owner turn 300; in a
    // group owner's copies of the others' messages turn 300, and each sender's once every member has read.
    void seen(const std::string& tenant, const std::string& owner, const std::string& conversation);
    // The members of group changed: every message of a member still below 300 in its own copy is counted
    // again among the members now in the group (one who left, perhaps the last who had not read, no longer
    // holds it back).
    void membersChanged(const std::string& tenant, const std::string& group);
    // Delivers every message of the tenant's members still without "sender" (those a stop left undelivered).
    void deliverPending(const std::string& tenant);

private:
    // The name of uid's contact, "" when the contact gives none.
    std::string contactName(const std::string& tenant, const std::string& uid) const;
    // The members of group (none when it does not exist).
    std::vector<std::string> membersOf(const std::string& tenant, const std::string& group) const;
    // Whether uid is among the members of group now.
    bool isMember(const std::string& tenant, const std::string& group, const std::string& uid) const;
    // Sets status at the message path (relative to the tenant), stamped or not, unless it is gone or
    // already at least status.
    void raise(const std::string& tenant, const std::string& messagePath, int status, bool stamped);
    // Raises to 300 the messages of owner's copy of conversation sent by owner (sendersCopy: stamped) or
    // by the others (not stamped); answers the (message id, sender) of those raised.
    std::vector<std::pair<std::string, std::string>> markSeen(const std::string& tenant, const std::string& owner,
                                                              const std::string& conversation, bool sendersCopy);
    // The sender's copy of a group message raised to what every member's copy now shows (250 or 300).
    void settleGroupMessage(const std::string& tenant, const std::string& group, const std::string& sender,
                            const std::string& messageId);
    // The sender's copy raised to what the least of statuses (the members' copies) reads as; nothing when
    // no member holds a copy.
    void raiseToLeast(const std::string& tenant, const std::string& group, const std::string& sender,
                      const std::string& messageId, const std::vector<int>& statuses);
    void push(const std::string& tenant, const std::vector<std::string>& recipients, const nlohmann::json& message,
              const std::string& senderConversation, const std::string& messageId);

    World& world_;
};

}  // namespace platform::chat_backend
