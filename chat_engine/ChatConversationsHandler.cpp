/*
 * Holds one user's active and archived conversations in memory and carries each change onward in a
 * fixed order: list in memory first, then the ChatDB row, then the observers, so an observer that
 * looks at either finds the change made. restoreConversationsFromDB belongs before connect,
 * because the added listeners start from a point that listenerStart chooses by looking at the rows
 * held. Snapshots come in through callbacks bound to one handler method per kind of event. A stack
 * of shown screens decides which conversation is open, and a row arriving for that conversation
 * loses its unread mark before it is stored. dispose detaches the listeners and zeroes the
 * handles, after which connect can attach again.
 */
#include "chat_engine/ChatConversationsHandler.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

using platform::cloud::DataSnapshot;
using platform::cloud::DatabaseEventType;

void logCancel(const platform::Error& error) { platform::systemLog(error.text()); }

std::string described(const DataSnapshot& snapshot) {
    return platform::format("%@ %@", {snapshot.key().value_or(""), jsonText(snapshot.value())});
}

// Status 0 marks a group whose creation failed on this Device; from the cloud it means nothing of the kind.
void fromCloud(ChatConversation& conversation, bool archived) {
    // listenerStart passes over rows with status 0 as written by this phone. A cloud row stored
    // with 0 would be passed over too, so it becomes 2 before it reaches the store.
    if (conversation.status == 0) conversation.status = 2;
    conversation.archived = archived;
}

// A linear search that compares optional ids, so a conversation without an id matches a held row
// that has none either. Answers end() when nothing matches; callers must test for that before
// using the iterator.
ChatConversationsHandler::Conversations::iterator findById(ChatConversationsHandler::Conversations& conversations, const Text& id) {
    return std::find_if(conversations.begin(), conversations.end(),
                        [&](const ChatConversation& held) { return held.conversationId == id; });
}

}  // namespace

// me_ reads the member user_, not the parameter, which has been moved from by then. This works
// because the header declares user_ before me_, and members are initialised in declaration order.
// A user without an id gives an empty me_, which connect tests before listening.
ChatConversationsHandler::ChatConversationsHandler(std::string tenant, ChatUser user)
    : tenant_(std::move(tenant)), user_(std::move(user)), me_(user_.userId.value_or("")) {}

void ChatConversationsHandler::restoreConversationsFromDB() {
    auto& store = ChatDB::getSharedInstance();
    // A limit of 0 adds no limit clause to the query, so the active list comes back whole, while
    // the archived one is cut at the constant.
    conversations_ = store.getAllConversationsForUser(me_, false, 0);
    archived_ = store.getAllConversationsForUser(me_, true, ChatDB::kRestoredArchivedConversations);
}

platform::cloud::DatabaseReference ChatConversationsHandler::listRef(bool archived) const {
    const std::string path = archived ? ChatUtil::archivedConversationsPathForUserId(me_)
                                      : ChatUtil::conversationsPathForUserId(me_);
    return platform::cloud::Database::of(platform::Device::current()).reference(path);
}

void ChatConversationsHandler::connect() {
    // Empty keys vanish from a path: without one key for the user the lists would be another node.
    if (auto refused = platform::cloud::validateKey(me_)) {
        platform::systemLog(platform::format("Not listening to the conversation lists: %@", {refused->text()}));
        return;
    }
    // The two lists attach independently, each behind its own handle check, so calling connect
    // again adds nothing to a list that is already attached.
    connectConversations();
    connectArchivedConversations();
}

platform::cloud::EventCallback ChatConversationsHandler::calling(void (ChatConversationsHandler::*handle)(const DataSnapshot&)) {
    // The callback holds a weak pointer, so a listener neither keeps the handler alive nor calls
    // into one that is gone: the event is then dropped. weak_from_this needs the handler to be
    // owned by a shared_ptr already, so listeners cannot be attached from the constructor.
    return [weak = weak_from_this(), handle](const DataSnapshot& snapshot, const std::optional<std::string>&) {
        if (auto self = weak.lock()) ((*self).*handle)(snapshot);
    };
}

uint64_t ChatConversationsHandler::attachList(bool archived, void (ChatConversationsHandler::*added)(const DataSnapshot&),
                                              void (ChatConversationsHandler::*removed)(const DataSnapshot&),
                                              uint64_t& removedHandle) {
    // One reference serves both listeners of the list. The added listener's handle is the return
    // value and the removed one goes out through the reference parameter, so each list can keep
    // its pair in its own fields.
    const auto ref = listRef(archived);
    ref.keepSynced(true);
    const int64_t start = listenerStart(archived);
    // The removed listener sits on the whole node, not on the query below that starts at a time.
    // Otherwise the removal of a conversation older than the start would not be heard and its row
    // would stay in the list and the store.
    removedHandle = ref.observe(DatabaseEventType::ChildRemoved, calling(removed), logCancel);
    // A row already held may be delivered again from the starting time on. That is harmless to the
    // lists, since inserting replaces a row with the same id and the store updates it.
    return ref.orderByChild("timestamp").startAt(start).observe(DatabaseEventType::ChildAdded, calling(added), logCancel);
}

// Chooses the time from which added rows are asked for, in three steps: 0 with an empty list, else
// the point kept in the user defaults, else the date of a held row. Starting at 0 asks for the
// whole list.
int64_t ChatConversationsHandler::listenerStart(bool archived) const {
    const Conversations& held = archived ? archived_ : conversations_;
    // Nothing held (a new store, or one set aside as damaged): the point kept no longer says what is held.
    if (held.empty()) return 0;
    if (const auto kept = platform::UserDefaults::current().integerValue(listenedUntilKey(archived))) return *kept;
    // A store written before the handler kept a point: a row this phone wrote itself (a group whose creation
    // failed) carries the phone's time, maybe ahead of rows the cloud holds; every other row is the cloud's.
    for (const auto& row : held) {
        // The rows stand newest first, so the first one with another status is the newest from the
        // cloud. With a row dated 900 of status 0 above one dated 700 of status 2, the answer is
        // 700; taking 900 would miss a cloud row dated 800.
        if (row.status != 0) return row.date;
    }
    return 0;
}

std::string ChatConversationsHandler::listenedUntilKey(bool archived) const {
    // The key names both user and list, so two accounts on one phone, or the two lists of one
    // account, do not move each other's point. For the user u1 and the archived list it is
    // chat_list_listened_until/u1/archived.
    return platform::format("chat_list_listened_until/%@/%@", {me_, archived ? "archived" : "active"});
}

void ChatConversationsHandler::keepListenedUntil(bool archived, int64_t stamp) const {
    ChatUtil::keepPointAtLeast(listenedUntilKey(archived), stamp);
}

void ChatConversationsHandler::connectConversations() {
    // A handle other than 0 means attached, which is also what connected() answers. Without this
    // test a second call would add a second set of listeners and overwrite the handles of the
    // first.
    if (addedHandle_ != 0) return;
    addedHandle_ = attachList(false, &ChatConversationsHandler::conversationAdded,
                              &ChatConversationsHandler::conversationRemoved, removedHandle_);
    // Changes are heard on the whole node as well, because a conversation older than the starting
    // time can still change.
    changedHandle_ = listRef(false).observe(DatabaseEventType::ChildChanged,
                                            calling(&ChatConversationsHandler::conversationChanged), logCancel);
}

void ChatConversationsHandler::connectArchivedConversations() {
    if (archivedAddedHandle_ != 0) return;
    archivedAddedHandle_ = attachList(true, &ChatConversationsHandler::archivedConversationAdded,
                                      &ChatConversationsHandler::archivedConversationRemoved, archivedRemovedHandle_);
}

void ChatConversationsHandler::dispose() {
    // Removing at the location ends the ordered listeners too, whatever query attached them.
    if (addedHandle_ != 0) listRef(false).removeAllObservers();
    if (archivedAddedHandle_ != 0) listRef(true).removeAllObservers();
    // Zero handles let a later connect attach afresh; left as they were, it would take the lists
    // for attached and return.
    addedHandle_ = changedHandle_ = removedHandle_ = archivedAddedHandle_ = archivedRemovedHandle_ = 0;
    // This is the handler's own method, which clears its event observers. The calls above removed
    // the cloud listeners.
    removeAllObservers();
}

// ---- listeners ----

std::optional<ChatConversation> ChatConversationsHandler::validConversation(const DataSnapshot& snapshot) const {
    // The check comes before the conversion, so an incomplete snapshot reaches neither the lists
    // nor the store, and does not move the listening point.
    if (!isValidConversationSnapshot(snapshot)) {
        platform::systemLog("Invalid conversation snapshot, discarding.");
        return std::nullopt;
    }
    return ChatConversation::conversationFromSnapshotFactory(snapshot, user_);
}

void ChatConversationsHandler::markReadWhenOpen(ChatConversation& conversation) const {
    // Changes the conversation it is given, so callers run it before they insert or store, and the
    // row is kept as read. It leaves the conversation alone when it is already read, when nothing
    // is open or when another one is open.
    if (!conversation.is_new || !currentOpenConversationId_ || conversation.conversationId != currentOpenConversationId_) {
        return;
    }
    conversation.is_new = false;
    // value() rather than *, here and below: a read that outlived its check throws instead of reading nothing.
    const std::string& id = currentOpenConversationId_.value();
    chatTrace(platform::format("UPDATING IS_NEW=NO FOR CONVERSATION %@", {id}));
    if (auto manager = ChatManager::getInstance()) {
        // The write goes to the active list's node whatever the conversation says. That fits the
        // callers: the active list's listeners, and openTopShown, which looks in the active list.
        manager->updateConversationIsNew(listRef(false).child(id), false);
    }
}

void ChatConversationsHandler::setCurrentOpenConversationId(std::optional<std::string> id) {
    shown_.clear();
    // Number 0 is not one that conversationShown hands out, since it counts up from 1. A screen
    // going away later therefore cannot take this entry off by its own number.
    if (id) shown_.emplace_back(0, std::move(id.value()));
    openTopShown();
}

uint64_t ChatConversationsHandler::conversationShown(const std::string& conversationId) {
    // The number identifies the screen, not the conversation, so one conversation can be shown
    // twice. With A shown as 1 and B over it as 2, hiding 2 opens A again, while hiding 1 first
    // leaves B open.
    shown_.emplace_back(++lastShown_, conversationId);
    openTopShown();
    return lastShown_;
}

void ChatConversationsHandler::conversationHidden(uint64_t shown) {
    // Looks the entry up instead of dropping the last one, because a screen underneath may go
    // before the one on top. A number cleared by setCurrentOpenConversationId is no longer found
    // and changes nothing.
    const auto found = std::find_if(shown_.begin(), shown_.end(), [shown](const auto& entry) { return entry.first == shown; });
    if (found == shown_.end()) return;
    shown_.erase(found);
    openTopShown();
}

void ChatConversationsHandler::openTopShown() {
    // The open conversation is derived from the end of the stack each time, so the methods that
    // change shown_ must call this afterwards or the two would disagree.
    currentOpenConversationId_ = shown_.empty() ? std::nullopt : std::optional(shown_.back().second);
    if (!currentOpenConversationId_) return;
    // A conversation opened from a notification or a contact shows its messages as much as one opened from
    // its row: it is read now, not when the next message comes.
    const auto held = findConversationInMemoryById(currentOpenConversationId_.value());
    if (!held || !held->conversation.is_new) return;
    // The search answered a copy, so clearing the mark there would not reach the list.
    // updateLocalConversation writes it back; as the date is unchanged, the row keeps its
    // position.
    ChatConversation opened = held->conversation;
    markReadWhenOpen(opened);
    updateLocalConversation(opened);
}

void ChatConversationsHandler::conversationAdded(const DataSnapshot& snapshot) {
    chatTrace(platform::format("NEW CONVERSATION SNAPSHOT: %@", {described(snapshot)}));
    auto conversation = validConversation(snapshot);
    if (!conversation) return;
    keepListenedUntil(false, conversation->date);
    markReadWhenOpen(*conversation);
    fromCloud(*conversation, false);
    // Inserting puts the row at position 0. Rows delivered in ascending time, say 100, 200, 300,
    // therefore end up as 300, 200, 100, the newest first.
    insertConversationInMemory(*conversation);
    insertOrUpdateConversationOnDB(*conversation);
    notifyEvent(kEventAdded, *conversation);
}

void ChatConversationsHandler::conversationChanged(const DataSnapshot& snapshot) {
    chatTrace(platform::format("CHANGED CONVERSATION snapshot............... %@", {described(snapshot)}));
    auto conversation = ChatConversation::conversationFromSnapshotFactory(snapshot, user_);
    keepListenedUntil(false, conversation.date);
    markReadWhenOpen(conversation);
    conversation.archived = false;
    // The former row has to be looked up before the update, which replaces or moves it. For a row
    // at index 3 whose date goes from 100 to 200, the list moves it to 0 while the event carries
    // index 3 and kEventMovedToTop; with an equal date the event is kEventChangedInPlace.
    const auto former = findConversationInMemoryById(conversation.conversationId.value_or(""));
    updateConversationInMemory(conversation);
    insertOrUpdateConversationOnDB(conversation);
    conversation.indexInMemory = former ? former->index : 0;
    const bool sameDate = former && former->conversation.date == conversation.date;
    notifyEvent(sameDate ? kEventChangedInPlace : kEventMovedToTop, conversation);
}

void ChatConversationsHandler::conversationRemoved(const DataSnapshot& snapshot) {
    chatTrace("************************* CONVERSATION REMOVED ****************************");
    chatTrace(platform::format("REMOVED CONVERSATION snapshot............... %@", {described(snapshot)}));
    const auto conversation = ChatConversation::conversationFromSnapshotFactory(snapshot, user_);
    removeConversationInMemory(conversation);
    // The backend archives by moving the node in one write, and the archived list may hear of it first:
    // the row it stored as archived is no longer the active list's to delete.
    const auto stored = ChatDB::getSharedInstance().getConversationById(conversation.conversationId.value_or(""));
    // In the other order, with the active removal heard first, the row is deleted here and
    // archivedConversationAdded stores it again.
    if (!stored || !stored->archived) removeConversationOnDB(conversation);
    notifyEvent(kEventRemoved, conversation);
}

void ChatConversationsHandler::archivedConversationAdded(const DataSnapshot& snapshot) {
    chatTrace(platform::format("NEW ARCHIVED CONVERSATION SNAPSHOT: %@", {described(snapshot)}));
    auto conversation = validConversation(snapshot);
    if (!conversation) return;
    keepListenedUntil(true, conversation->date);
    fromCloud(*conversation, true);
    insertArchivedConversationInMemory(*conversation);
    // The store has one row per conversation id, so this turns an active row into an archived one
    // instead of adding a second.
    insertOrUpdateConversationOnDB(*conversation);
    notifyEvent(kEventArchivedAdded, *conversation);
}

void ChatConversationsHandler::archivedConversationRemoved(const DataSnapshot& snapshot) {
    chatTrace(platform::format("REMOVED ARCHIVED CONVERSATION snapshot............... %@", {described(snapshot)}));
    auto conversation = ChatConversation::conversationFromSnapshotFactory(snapshot, user_);
    unarchiveConversation(conversation);
    // unarchiveConversation works on its own copy, so the flag is cleared here once more for the
    // conversation the observers receive.
    conversation.archived = false;
    notifyEvent(kEventArchivedRemoved, conversation);
}

bool ChatConversationsHandler::isValidConversationSnapshot(const DataSnapshot& snapshot) {
    const nlohmann::json value = snapshot.value();
    const char* missing = nullptr;
    // The chain stops at the first field that fails, so one line is logged for a snapshot lacking
    // several. The texts must be text and the two others numbers; a field of another type counts
    // as missing.
    if (!hasText(value, "recipient")) missing = "CONV:RECIPIENT is mandatory. Discarding message.";
    else if (!hasText(value, "last_message_text")) missing = "CONV:TEXT is mandatory. Discarding message.";
    else if (!hasText(value, "sender")) missing = "CONV:SENDER is mandatory. Discarding message.";
    else if (!hasNumber(value, "timestamp")) missing = "MSG:TIMESTAMP is mandatory. Discarding message.";
    else if (!hasNumber(value, "status")) missing = "CONV:STATUS is mandatory. Discarding message.";
    if (missing) platform::systemLog(missing);
    return missing == nullptr;
}

// ---- local changes ----

void ChatConversationsHandler::updateLocalConversation(const ChatConversation& conversation) {
    // When the list holds no such conversation, memory stays as it is, but the row is stored all
    // the same.
    updateConversationInMemory(conversation, conversation.archived ? archived_ : conversations_);
    insertOrUpdateConversationOnDB(conversation);
}

void ChatConversationsHandler::insertLocalConversation(const ChatConversation& conversation) {
    // Taking out a held copy first keeps the id from appearing twice in the list.
    removeConversationInMemory(conversation);
    // Finds the first strictly older row, so a conversation goes behind those with the same date.
    // Into 300, 200, 100 a conversation dated 200 goes at index 2; when none is older it goes at
    // the end.
    const auto place = std::find_if(conversations_.begin(), conversations_.end(),
                                    [&](const ChatConversation& held) { return held.date < conversation.date; });
    conversations_.insert(place, conversation);
    insertOrUpdateConversationOnDB(conversation);
}

int ChatConversationsHandler::removeLocalConversation(const ChatConversation& conversation) {
    removeConversationOnDB(conversation);
    return removeConversationInMemory(conversation);
}

void ChatConversationsHandler::insertOrUpdateConversationOnDB(ChatConversation conversation) const {
    // The store's lists are read by the user column, so a row without it would not come back on
    // restore. The parameter is a copy, and the caller's conversation keeps its own user.
    conversation.user = me_;
    ChatDB::getSharedInstance().insertOrUpdateConversation(conversation);
}

void ChatConversationsHandler::removeConversationOnDB(ChatConversation conversation) const {
    conversation.user = me_;
    ChatDB::getSharedInstance().removeConversation(conversation.conversationId.value_or(""));
}

void ChatConversationsHandler::unarchiveConversation(ChatConversation conversation) {
    // The active list in memory is not touched here; a conversation enters it through
    // conversationAdded or insertLocalConversation.
    removeArchivedConversationInMemory(conversation);
    conversation.archived = false;
    insertOrUpdateConversationOnDB(conversation);
}

void ChatConversationsHandler::printAllConversations() {
    // Dates as a moment in UTC, the same on every Device whatever its zone.
    const platform::DateFormatter utc("yyyy-MM-dd HH:mm:ss Z", platform::LocaleValue{{"en-US"}, "UTC"});
    chatTrace("***** CONVERSATIONS DUMP **************************");
    for (const auto& conversation : ChatDB::getSharedInstance().getAllConversations()) {
        chatTrace(platform::format("id: %@, user: %@ date: %@", {conversation.conversationId.value_or("(null)"),
                                                                           conversation.user.value_or("(null)"),
                                                                           utc.format(conversation.date)}));
    }
    chatTrace("******************************* END.");
}

std::optional<ChatConversationsHandler::Found> ChatConversationsHandler::findConversationInMemoryById(
    const std::string& conversationId) const {
    for (size_t index = 0; index < conversations_.size(); ++index) {
        if (conversations_[index].conversationId == conversationId) {
            // Answers a copy with its position. The position holds only until the list next
            // changes, and changes to the copy do not reach the list.
            return Found{conversations_[index], static_cast<int>(index)};
        }
    }
    return std::nullopt;
}

// ---- the lists ----

void ChatConversationsHandler::insertConversationInMemory(const ChatConversation& conversation,
                                                          Conversations& conversations) {
    if (auto held = findById(conversations, conversation.conversationId); held != conversations.end()) {
        chatTrace("conv found, updating");
        // Erasing invalidates held, so the insert below asks for begin() afresh. The conversation
        // passed in must not be a reference to an element of this same list, because erasing
        // shifts the elements before it is read again.
        conversations.erase(held);
    }
    conversations.insert(conversations.begin(), conversation);
}

void ChatConversationsHandler::updateConversationInMemory(const ChatConversation& conversation,
                                                          Conversations& conversations) {
    auto held = findById(conversations, conversation.conversationId);
    if (held == conversations.end()) return;
    chatTrace(platform::format("conv found, date new conv: %@, date old conv: %@", {conversation.date, held->date}));
    if (held->date == conversation.date) {
        *held = conversation;
        return;
    }
    conversations.erase(held);
    conversations.insert(conversations.begin(), conversation);
}

int ChatConversationsHandler::removeConversationInMemory(const ChatConversation& conversation,
                                                         Conversations& conversations) {
    auto held = findById(conversations, conversation.conversationId);
    if (held == conversations.end()) return -1;
    // The index is worked out before the erase, after which the iterator no longer counts.
    const int index = static_cast<int>(held - conversations.begin());
    conversations.erase(held);
    return index;
}

}  // namespace tandivo::chat
