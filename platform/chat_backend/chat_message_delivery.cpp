#include "platform/chat_backend/chat_message_delivery.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/chat_backend/chat_accounts.h"
#include "platform/chat_backend/chat_backend_log.h"
#include "platform/chat_backend/chat_node_change.h"
#include "platform/chat_backend/chat_tree.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/query_params.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/push/server.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {
namespace {

using nlohmann::json;

constexpr int kListStatus = 2;  // a conversation row with a delivered message
// Messages a reading looks at in one read of the tree, newest first.
constexpr size_t kSeenPage = 50;

std::string textOr(const json& object, const std::string& key, const std::string& fallback = "") {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

int statusOf(const json& message) {
    if (!message.is_object()) return 0;
    const auto found = message.find("status");
    return found != message.end() && found->is_number() ? found->get<int>() : 0;
}

// The keys of a stored message a copy carries; anything else a sender wrote stays in the sender's own
// copy. The status stamp is not among them: it tells of the sender's copy alone.
const char* const kMessageKeys[] = {"text",      "type",   "subtype",         "channel_type",       "language",
                                    "timestamp", "status", "sender",          "sender_fullname",    "recipient",
                                    "recipient_fullname",  "conversationId",  "attributes",         "metadata"};

json knownKeysOf(const json& message) {
    json known = json::object();
    for (const char* key : kMessageKeys) {
        if (message.contains(key)) known[key] = message[key];
    }
    return known;
}

// A raised status with its time, by which a client that was not listening finds the change later.
json statusChange(int status, int64_t now) { return {{"status", status}, {kStatusTimestampKey, now}}; }

bool isGroupMessage(const json& message) {
    return textOr(message, "channel_type") == "group";
}

// The conversation row of a participant for the stamped message.
json conversationRow(const json& message, bool isNew) {
    json row = {{"recipient", message["recipient"]},
                {"sender", message["sender"]},
                {"last_message_text", textOr(message, "text")},
                {"timestamp", message["timestamp"]},
                {"status", kListStatus},
                {"channel_type", isGroupMessage(message) ? "group" : "direct"},
                {"is_new", isNew}};
    for (const char* key : {"sender_fullname", "recipient_fullname"}) {
        if (message.contains(key) && message[key].is_string()) row[key] = message[key];
    }
    if (message.contains("attributes") && message["attributes"].is_object()) row["attributes"] = message["attributes"];
    return row;
}

}  // namespace

std::string ChatMessageDelivery::contactName(const std::string& tenant, const std::string& uid) const {
    const json contact = world_.shared<cloud::DatabaseServer>().value(chatPath({tenantRoot(tenant), "contacts", uid}));
    if (!contact.is_object()) return "";
    const std::string name = textOr(contact, "firstname") + " " + textOr(contact, "lastname");
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> ChatMessageDelivery::membersOf(const std::string& tenant, const std::string& group) const {
    return groupMembers(world_.shared<cloud::DatabaseServer>().value(chatPath({tenantRoot(tenant), "groups", group})));
}

bool ChatMessageDelivery::isMember(const std::string& tenant, const std::string& group, const std::string& uid) const {
    const auto members = membersOf(tenant, group);
    return std::find(members.begin(), members.end(), uid) != members.end();
}

void ChatMessageDelivery::deliver(const std::string& tenant, const std::string& owner, const std::string& conversation,
                                  const std::string& messageId, bool created) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const cloud::DatabasePath ownCopy = tenantNode(tenant, {"users", owner, "messages", conversation, messageId});
    json message = database.values({ownCopy}).front();
    if (!message.is_object() || (!created && message.contains("sender"))) return;

    const bool group = isGroupMessage(message);
    // The group's node read once: its members decide who receives, its name what they see.
    const json groupNode = group ? database.value(chatPath({tenantRoot(tenant), "groups", conversation})) : json();
    std::vector<std::string> recipients;
    bool delivered = true;
    if (group) {
        const auto members = groupMembers(groupNode);
        delivered = std::find(members.begin(), members.end(), owner) != members.end();
        if (!delivered) {
            backendLog("a group message from " + owner + ", who is not a member of " + conversation +
                       ", reaches nobody");
        }
        if (delivered && members.size() > kMaxGroupMembers) {
            delivered = false;
            backendLog("group " + conversation + " has more than " + std::to_string(kMaxGroupMembers) +
                       " members; its message reaches nobody");
        }
        // A name the owner put in the list that is nobody's account gets no copy.
        for (const auto& member : members) {
            if (delivered && member != owner && isAccount(world_, member)) recipients.push_back(member);
        }
    } else if (conversation != owner) {
        recipients.push_back(conversation);
    }

    // What the client put in these keys is replaced: they are the backend's to say.
    message["sender"] = owner;
    message["recipient"] = conversation;
    message["status"] = kSent;
    message["conversationId"] = conversation;
    // A client's time could lie in the future and keep every later message behind it in the others' lists.
    message["timestamp"] = world_.nowMs();
    // The names every copy, row and push shows come from the backend's records, never from the sender: the
    // sender's contact, and the group's stored name or the direct recipient's contact.
    const std::pair<const char*, std::string> names[] = {
        {"sender_fullname", contactName(tenant, owner)},
        {"recipient_fullname", group ? textOr(groupNode, "name") : contactName(tenant, conversation)}};
    for (const auto& [key, name] : names) {
        if (!name.empty()) {
            message[key] = name;
        } else {
            message.erase(key);
        }
    }
    const json known = knownKeysOf(message);
    if (delivered && known.dump(-1, ' ', false, json::error_handler_t::replace).size() > kMaxMessageBytes) {
        delivered = false;
        recipients.clear();
        backendLog("message " + messageId + " takes more than " + std::to_string(kMaxMessageBytes) +
                   " bytes as stored; it reaches nobody");
    }
    // One value stands at every path that takes it (each recipient's copy, each recipient's row): the server
    // converts it once.
    cloud::DatabaseServer::SharedPuts changes;
    for (const char* key : {"sender", "recipient", "status", "conversationId", "timestamp"}) {
        changes.emplace_back(ownCopy.child(key), std::make_shared<const json>(message[key]));
    }
    const auto removed = std::make_shared<const json>(nullptr);
    // A stamp is the backend's alone (the rules refuse one from clients; this clears one stored before
    // they did): a client's would steer the catch-up of whoever trusts it.
    if (message.contains(kStatusTimestampKey)) changes.emplace_back(ownCopy.child(kStatusTimestampKey), removed);

    // The recipient files the conversation under the group, or under the sender of a direct message.
    const std::string key = group ? conversation : owner;
    std::vector<cloud::DatabasePath> copies;
    for (const auto& recipient : recipients) copies.push_back(tenantNode(tenant, {"users", recipient, "messages", key, messageId}));
    const auto held = database.values(copies);
    json theirs = known;
    theirs["conversationId"] = key;
    const auto theirCopy = std::make_shared<const json>(std::move(theirs));
    std::vector<std::string> reached;
    for (size_t i = 0; i < recipients.size(); ++i) {
        if (!held[i].is_null()) {
            backendLog("message " + messageId + " is already in the copy of " + recipients[i] + "; left as it is");
            continue;
        }
        changes.emplace_back(std::move(copies[i]), theirCopy);
        reached.push_back(recipients[i]);
    }
    if (delivered) {
        std::vector<std::pair<std::string, std::string>> rows = {{owner, conversation}};
        for (const auto& recipient : reached) rows.emplace_back(recipient, key);
        std::vector<cloud::DatabasePath> archived;
        for (const auto& [participant, filed] : rows) {
            archived.push_back(tenantNode(tenant, {"users", participant, "archived_conversations", filed}));
        }
        const auto archivedNow = database.values(archived);
        const auto ownRow = std::make_shared<const json>(conversationRow(message, false));
        const auto theirRow = std::make_shared<const json>(conversationRow(message, true));
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& [participant, filed] = rows[i];
            changes.emplace_back(tenantNode(tenant, {"users", participant, "conversations", filed}),
                                 participant != owner ? theirRow : ownRow);
            if (!archivedNow[i].is_null()) changes.emplace_back(std::move(archived[i]), removed);
        }
    }
    if (auto error = database.update(changes)) {
        backendLog("message " + messageId + " was not delivered: " + error->description);
        return;
    }
    push(tenant, reached, message, key, messageId);
}

void ChatMessageDelivery::push(const std::string& tenant, const std::vector<std::string>& recipients,
                               const json& message, const std::string& senderConversation, const std::string& messageId) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    auto& pushServer = world_.shared<cloud::PushServer>();
    std::vector<cloud::DatabasePath> lists;
    for (const auto& recipient : recipients) lists.push_back(tenantNode(tenant, {"users", recipient, "instances"}));
    const auto instancesOf = database.values(lists);
    cloud::PushMessage notification;
    notification.title = textOr(message, "sender_fullname", textOr(message, "sender"));
    notification.body = textOr(message, "text");
    notification.data = {{"tenant", tenant}, {"conversationId", senderConversation}, {"messageId", messageId},
                         {"sender", message["sender"]}};
    for (size_t i = 0; i < recipients.size(); ++i) {
        const std::string& recipient = recipients[i];
        const json& instances = instancesOf[i];
        if (!instances.is_object()) continue;
        for (const auto& item : instances.items()) {
            // The token is the device's address: it stays out of the log. A registration the push service
            // refuses is not the recipient's now (another member's, or ended by a password reset): its
            // instance goes, so nothing is sent there again.
            const auto sent = pushServer.sendToToken(item.key(), recipient, notification);
            if (!sent.ok()) {
                backendLog("a push registration of " + recipient + " is refused and removed: " + sent.error->description);
                const std::string instance = chatPath({tenantRoot(tenant), "users", recipient, "instances", item.key()});
                if (auto error = database.setValue(instance, nullptr)) backendLog("the refused registration stays: " + error->description);
            }
        }
    }
}

void ChatMessageDelivery::raise(const std::string& tenant, const std::string& messagePath, int status, bool stamped) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const std::string path = chatPath({tenantRoot(tenant), messagePath});
    const json message = database.value(path);
    if (!message.is_object() || statusOf(message) >= status) return;
    if (auto error = database.update(path, stamped ? statusChange(status, world_.nowMs()) : json{{"status", status}})) {
        backendLog("status not raised: " + error->description);
    }
}

void ChatMessageDelivery::received(const std::string& tenant, const std::string& owner,
                                   const std::string& conversation, const std::string& messageId, int statusBefore) {
    const std::string copy = chatPath({"users", owner, "messages", conversation, messageId});
    const json message = world_.shared<cloud::DatabaseServer>().value(chatPath({tenantRoot(tenant), copy}));
    const std::string sender = textOr(message, "sender");
    if (sender.empty() || sender == owner) return;
    if (!isGroupMessage(message)) {
        // The sender files a direct conversation under its recipient, the copy's owner.
        raise(tenant, chatPath({"users", sender, "messages", owner, messageId}), kReceived, true);
        return;
    }
    // A copy is its owner's to write: only a member's receipt counts in a group.
    if (!isMember(tenant, conversation, owner)) return;
    // A receipt written after the member had read the conversation does not take its reading back.
    if (statusBefore >= kSeen) raise(tenant, copy, kSeen, false);
    settleGroupMessage(tenant, conversation, sender, messageId);
}

void ChatMessageDelivery::seen(const std::string& tenant, const std::string& owner, const std::string& conversation) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const json row = database.value(chatPath({tenantRoot(tenant), "users", owner, "conversations", conversation}));
    if (textOr(row, "channel_type") != "group") {
        markSeen(tenant, conversation, owner, true);
        return;
    }
    // A row is its owner's to write: only a member's reading counts in a group.
    if (!isMember(tenant, conversation, owner)) return;
    // The member's own copies record what it has read; each sender's copy follows once all have.
    const auto read = markSeen(tenant, owner, conversation, false);
    for (const auto& [messageId, sender] : read) settleGroupMessage(tenant, conversation, sender, messageId);
}

std::vector<std::pair<std::string, std::string>> ChatMessageDelivery::markSeen(const std::string& tenant,
                                                                               const std::string& owner,
                                                                               const std::string& conversation,
                                                                               bool sendersCopy) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const std::string path = chatPath({tenantRoot(tenant), "users", owner, "messages", conversation});
    // Newest first, a page at a time through the rules' index of the messages' times, back to the last reading:
    // a reading marks every message of the copy it counts, and the backend times each message as it delivers
    // it, so those older than the newest one seen were seen with it. Those of its very time are looked at too.
    cloud::QueryParams page;
    page.order = cloud::QueryParams::Order::Child;
    page.childPath = cloud::DatabasePath(std::vector<std::string>{"timestamp"});
    page.ordered = true;
    page.limitLast = kSeenPage + 1;  // one more: the newest of a page is the oldest of the page before
    std::optional<json> seenAt;
    std::optional<std::string> pageEnd;
    std::vector<std::pair<std::string, std::string>> marked;
    json changes = json::object();
    for (bool more = true; more;) {
        const auto children = database.window(path, page);
        more = children.size() == page.limitLast;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            const auto& [key, message] = *child;
            if (key == pageEnd) continue;
            const json time = childOf(message, "timestamp");
            if (seenAt && time != seenAt.value()) {
                more = false;
                break;
            }
            const std::string sender = textOr(message, "sender");
            if (sender.empty() || (sender == owner) != sendersCopy) continue;
            if (statusOf(message) >= kSeen) {
                seenAt = time;
                continue;
            }
            const json change = sendersCopy ? statusChange(kSeen, world_.nowMs()) : json{{"status", kSeen}};
            for (const auto& [name, value] : change.items()) changes[key + "/" + name] = value;
            marked.emplace_back(key, sender);
        }
        if (!more || children.empty()) break;
        const auto& [oldestKey, oldest] = children.front();
        pageEnd = oldestKey;
        const auto time = cloud::Node::fromJson(childOf(oldest, "timestamp"), 0, 1);
        page.end = cloud::QueryBound{time.ok() ? *time.value : cloud::Node::null(), oldestKey};
    }
    if (changes.empty()) return marked;
    if (auto error = database.update(path, changes)) {
        backendLog("messages not marked seen: " + error->description);
        return {};
    }
    return marked;
}

void ChatMessageDelivery::settleGroupMessage(const std::string& tenant, const std::string& group,
                                             const std::string& sender, const std::string& messageId) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    // The copies of the members now in the group, read at once; one who joined later holds no copy, and one
    // who left no longer counts.
    std::vector<cloud::DatabasePath> copies;
    for (const auto& member : membersOf(tenant, group)) {
        if (member != sender) copies.push_back(tenantNode(tenant, {"users", member, "messages", group, messageId}));
    }
    std::vector<int> statuses;
    for (const auto& copy : database.values(copies)) {
        if (copy.is_object()) statuses.push_back(statusOf(copy));
    }
    raiseToLeast(tenant, group, sender, messageId, statuses);
}

void ChatMessageDelivery::raiseToLeast(const std::string& tenant, const std::string& group, const std::string& sender,
                                       const std::string& messageId, const std::vector<int>& statuses) {
    // Nobody left to count: no one received it, so nothing is shown as received or seen.
    if (statuses.empty()) return;
    const int least = *std::min_element(statuses.begin(), statuses.end());
    const std::string senderCopy = chatPath({"users", sender, "messages", group, messageId});
    if (least >= kSeen) {
        raise(tenant, senderCopy, kSeen, true);
    } else if (least >= kReceiptStatus) {
        raise(tenant, senderCopy, kReceived, true);
    }
}

void ChatMessageDelivery::membersChanged(const std::string& tenant, const std::string& group) {
    auto& database = world_.shared<cloud::DatabaseServer>();
    const auto members = membersOf(tenant, group);
    // Each member's copy of the conversation read once, not once per message and member.
    std::map<std::string, json> copies;
    for (const auto& member : members) {
        copies[member] = database.value(chatPath({tenantRoot(tenant), "users", member, "messages", group}));
    }
    for (const auto& sender : members) {
        const json& own = copies[sender];
        if (!own.is_object()) continue;
        for (const auto& item : own.items()) {
            if (textOr(item.value(), "sender") != sender || statusOf(item.value()) >= kSeen) continue;
            std::vector<int> statuses;
            for (const auto& member : members) {
                if (member == sender || !copies[member].is_object()) continue;
                const auto copy = copies[member].find(item.key());
                if (copy != copies[member].end() && copy->is_object()) statuses.push_back(statusOf(*copy));
            }
            raiseToLeast(tenant, group, sender, item.key(), statuses);
        }
    }
}

void ChatMessageDelivery::deliverPending(const std::string& tenant) {
    const json users = world_.shared<cloud::DatabaseServer>().value(chatPath({tenantRoot(tenant), "users"}));
    if (!users.is_object()) return;
    for (const auto& user : users.items()) {
        const auto messages = user.value().find("messages");
        if (!user.value().is_object() || messages == user.value().end() || !messages->is_object()) continue;
        for (const auto& conversation : messages->items()) {
            if (!conversation.value().is_object()) continue;
            for (const auto& message : conversation.value().items()) {
                if (message.value().is_object() && !message.value().contains("sender")) {
                    deliver(tenant, user.key(), conversation.key(), message.key(), false);
                }
            }
        }
    }
}

}  // namespace platform::chat_backend
