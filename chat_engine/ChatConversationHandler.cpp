#include "chat_engine/ChatConversationHandler.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatError.h"
#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/work_count.h"
#include "platform/media/crypto.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

using platform::cloud::DataSnapshot;
using platform::cloud::DatabaseEventType;

constexpr const char* kImagesFolder = "images";
constexpr const char* kImageContentType = "image/png";

std::string languageCode() { return platform::LocaleSettings::current().get().languageCode(); }

// The statuses the cloud raises a message to, as read (0 and 50 read as 100). 200 is a recipient's own
// receipt in its copy, nothing the sender is shown.
bool isStatusApplied(int32_t status) {
    return status == ChatMessage::kStatusSent || status == ChatMessage::kStatusReturnReceipt ||
           status == ChatMessage::kStatusSeen;
}

// Whether the message's node shows the server took it: a status below sent is the phone's own write not
// taken yet. value() rather than *: a read that outlived its check throws instead of reading an empty status.
bool tookMessage(const DataSnapshot& snapshot) {
    const auto written = integerValue(snapshot.value(), "status");
    return written && written.value() >= ChatMessage::kStatusSent;
}

}  // namespace

ChatConversationHandler::ChatConversationHandler(const std::string& recipientId, const std::string& recipientFullname,
                                                 const char* channelType)
    : recipientId_(recipientId),
      recipientFullname_(recipientFullname),
      conversationId_(recipientId),
      channelType_(channelType) {
    if (auto manager = ChatManager::getInstance(); manager && manager->loggedUser) user_ = *manager->loggedUser;
    senderId_ = user_.userId.value_or("");
}

std::shared_ptr<ChatConversationHandler> ChatConversationHandler::initWithRecipient(
    const std::string& recipientId, const std::string& recipientFullName) {
    return std::make_shared<ChatConversationHandler>(recipientId, recipientFullName, ChatMessage::kChannelDirect);
}

std::shared_ptr<ChatConversationHandler> ChatConversationHandler::initWithGroupId(const std::string& groupId,
                                                                                  const std::string& groupName) {
    return std::make_shared<ChatConversationHandler>(groupId, groupName, ChatMessage::kChannelGroup);
}

void ChatConversationHandler::restoreMessagesFromDB() {
    chatTrace(platform::format("RESTORING ALL MESSAGES FOR CONVERSATION %@", {conversationId_}));
    auto stored = ChatDB::getSharedInstance().getAllMessagesForConversation(conversationId_, 0, ChatDB::kRestoredMessages);
    chatTrace(platform::format("Restoring last %@ messages...", {ChatDB::kRestoredMessages}));
    for (auto message = stored.rbegin(); message != stored.rend(); ++message) {
        if (heldMessage(message->messageId.value_or(""))) continue;
        heldAsRestored(*message);
        messages_.push_back(std::move(*message));
        indexHeldFrom(messages_.size() - 1);
    }
}

void ChatConversationHandler::heldAsRestored(ChatMessage& message) {
    // Left sending or uploading by a run that ended: nothing will finish them, so the screen offers them as
    // failed. The store keeps the old status, so a later delivery by the cloud can still correct it.
    if (message.status == ChatMessage::kStatusSending || message.status == ChatMessage::kStatusUploading) {
        // One left sending may have reached the server with its answer lost: connect asks the cloud.
        if (message.status == ChatMessage::kStatusSending && message.messageId) {
            unsettled_.insert(message.messageId.value());
        }
        message.status = ChatMessage::kStatusFailed;
    }
}

void ChatConversationHandler::loadOlderMessages(PageCompletion completion) {
    const auto answer = [weak = weak_from_this(), completion](size_t added) {
        platform::Device::current().mainQueue().async([weak, completion, added] {
            if (weak.lock()) completion(added);
        });
    };
    // With nothing held the newest page comes first, through connect.
    if (messages_.empty()) return answer(0);
    // Both reads are bounded by time, inclusive, so the held messages of the oldest millisecond come again
    // and the page asks for as many more.
    const auto heldAtTheOldestTime = [this] {
        size_t count = 0;
        while (count < messages_.size() && messages_[count].date == messages_.front().date) ++count;
        return count;
    };
    const auto wanted = static_cast<size_t>(ChatDB::kRestoredMessages);
    std::vector<ChatMessage> stored = ChatDB::getSharedInstance().getMessagesForConversationUntil(
        conversationId_, messages_.front().date, static_cast<int32_t>(wanted + heldAtTheOldestTime()));
    for (auto& message : stored) heldAsRestored(message);
    const size_t added = holdOlder(std::move(stored));
    // The store holds the newest part of the history without gaps: what it lacks is older than all it holds.
    if (added >= wanted || !messagesRef_ || askingOlderPage_) return answer(added);
    // The cloud's part reads before the oldest held message the cloud timed: a write of the member's own the
    // server never took keeps the phone's time, no point of the cloud's order.
    const auto oldest = std::find_if(messages_.begin(), messages_.end(), [this](const ChatMessage& message) {
        return message.sender != senderId_ || message.status >= ChatMessage::kStatusSent;
    });
    const int64_t before = oldest == messages_.end() ? messages_.front().date : oldest->date;
    const auto sameTime = static_cast<size_t>(std::count_if(
        messages_.begin(), messages_.end(), [before](const ChatMessage& message) { return message.date == before; }));
    readOlderFromTheCloud(before, wanted - added, sameTime, added, std::move(completion));
}

void ChatConversationHandler::readOlderFromTheCloud(int64_t before, size_t wanted, size_t sameTime, size_t added,
                                                    PageCompletion completion) {
    askingOlderPage_ = true;
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    const auto done = std::make_shared<PageCompletion>(std::move(completion));
    messagesRef_->orderByChild("timestamp")
        .endAt(before)
        .limitToLast(wanted + sameTime)
        .observeSingle(
            DatabaseEventType::Value,
            [weak, done, added](const DataSnapshot& page, const std::optional<std::string>&) {
                auto self = weak.lock();
                if (!self) return;
                self->askingOlderPage_ = false;
                std::vector<ChatMessage> older;
                for (const auto& child : page.children()) {
                    if (!ChatMessage::isValidMessageSnapshot(child) || self->heldMessage(child.key().value_or(""))) continue;
                    ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(child);
                    message.setConversationId(self->conversationId_);
                    self->insertMessageOnDBIfNotExists(message);
                    older.push_back(std::move(message));
                }
                (*done)(added + self->holdOlder(std::move(older)));
            },
            [weak, done, added](const platform::Error& error) {
                platform::systemLog("Older messages not read: " + error.text());
                auto self = weak.lock();
                if (!self) return;
                self->askingOlderPage_ = false;
                (*done)(added);
            });
}

size_t ChatConversationHandler::holdOlder(std::vector<ChatMessage> older) {
    std::erase_if(older, [this](const ChatMessage& message) { return heldMessage(message.messageId.value_or("")); });
    std::stable_sort(older.begin(), older.end(),
                     [](const ChatMessage& one, const ChatMessage& other) { return one.date < other.date; });
    messages_.insert(messages_.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
    if (!older.empty()) indexHeldFrom(0);
    return older.size();
}

platform::cloud::DatabaseReference ChatConversationHandler::messagesRef() const {
    return messagesRef_ ? *messagesRef_ : ChatUtil::conversationMessagesRef(recipientId_);
}

platform::OptionalError ChatConversationHandler::pathRefused() const {
    // Both ids become keys of the path (the recipient's comes from other clients): each must be one key, so
    // the path cannot reach past this conversation's node. Empty keys vanish from a path, so an empty id
    // would name another node (every conversation's messages, or a user named "messages").
    if (auto refused = platform::cloud::validateKey(senderId_)) return refused;
    return platform::cloud::validateKey(recipientId_);
}

void ChatConversationHandler::connect() {
    if (connected()) return;
    if (auto refused = pathRefused()) {
        platform::systemLog(platform::format("Not listening to the conversation: %@", {refused->text()}));
        return;
    }
    messagesRef_ = ChatUtil::conversationMessagesRef(recipientId_);
    if (messages_.empty()) {
        askNewestPage();
    } else {
        const int64_t start = listenerStart();
        chatTrace(platform::format("****** LISTENING FROM %@", {start}));
        // Kept at once: a start found without one kept holds only until the member's next own write, whose
        // phone time the next connect would take for the cloud's.
        keepListenedUntil(start);
        listenFrom(start);
    }
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    const auto cancelled = [](const platform::Error& error) { platform::systemLog(error.text()); };
    updatedMessagesRefHandle_ = messagesRef_->observe(
        DatabaseEventType::ChildChanged,
        [weak](const DataSnapshot& snapshot, const std::optional<std::string>&) {
            if (auto self = weak.lock()) self->messageChanged(snapshot);
        },
        cancelled);
    askForUnsettled();
    if (!askingNewestPage_) catchUpStatuses();
}

void ChatConversationHandler::listenFrom(int64_t start) {
    receiveOlderThan(start);
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    messagesRefHandle_ = messagesRef_->orderByChild("timestamp").startAt(start).observe(
        DatabaseEventType::ChildAdded,
        [weak](const DataSnapshot& snapshot, const std::optional<std::string>&) {
            if (auto self = weak.lock()) self->messageAdded(snapshot);
        },
        [](const platform::Error& error) { platform::systemLog(error.text()); });
}

std::string ChatConversationHandler::listenedUntilKey() const {
    // "/" is in no id (both are keys of the conversation's path), so two pairs of ids never share a key.
    return platform::format("chat_listened_until/%@/%@", {senderId_, conversationId_});
}

int64_t ChatConversationHandler::listenerStart() const {
    if (const auto kept = platform::UserDefaults::current().integerValue(listenedUntilKey())) return *kept;
    // A store written before the handler kept a point: the member's own messages there may carry the time of
    // a phone ahead of the cloud, or of a write the server never took.
    for (auto held = messages_.rbegin(); held != messages_.rend(); ++held) {
        if (held->sender != senderId_ || held->status >= ChatMessage::kStatusSent) return held->date;
    }
    return 0;
}

void ChatConversationHandler::keepListenedUntil(int64_t stamp) { ChatUtil::keepPointAtLeast(listenedUntilKey(), stamp); }

void ChatConversationHandler::takeCloudDates(const std::vector<ChatMessage>& fromCloud) {
    // The phone timed its own message as it wrote it, and the backend timed it again as it delivered it: a
    // phone ahead of the cloud or a write that waited for the link would otherwise sort it apart from the
    // messages around it, here and after every restore from the store.
    std::vector<std::pair<std::string, int64_t>> dates;
    std::vector<ChatMessage> moved;
    for (const auto& message : fromCloud) {
        const std::string id = message.messageId.value_or("");
        dates.emplace_back(id, message.date);
        const auto found = heldAt_.find(id);
        if (found == heldAt_.end() || messages_[found->second].date == message.date) continue;
        const size_t from = found->second;
        ChatMessage held = std::move(messages_[from]);
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(from));
        held.date = message.date;
        const auto at = std::upper_bound(messages_.begin(), messages_.end(), held.date,
                                         [](int64_t date, const ChatMessage& other) { return date < other.date; });
        const auto to = static_cast<size_t>(at - messages_.begin());
        messages_.insert(at, held);
        indexHeldFrom(std::min(from, to));
        moved.push_back(std::move(held));
    }
    ChatDB::getSharedInstance().updateMessageDates(dates);
    for (const auto& message : moved) notifyEvent(kEventMessageChanged, message);
}

void ChatConversationHandler::askNewestPage() {
    // Nothing held to start from (a new phone, or a store set aside as damaged): the newest page, as many as a
    // restore holds, then the listener from its newest message on. A listener from the start would bring and
    // keep the whole history; older messages come a page at a time as the member scrolls back.
    askingNewestPage_ = true;
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    messagesRef_->orderByChild("timestamp")
        .limitToLast(static_cast<size_t>(ChatDB::kRestoredMessages))
        .observeSingle(
            DatabaseEventType::Value,
            [weak](const DataSnapshot& page, const std::optional<std::string>&) {
                if (auto self = weak.lock()) self->newestPageRead(page);
            },
            [weak](const platform::Error& error) {
                platform::systemLog(error.text());
                if (auto self = weak.lock()) self->askingNewestPage_ = false;
            });
}

void ChatConversationHandler::newestPageRead(const DataSnapshot& page) {
    if (!askingNewestPage_) return;  // disposed meanwhile
    askingNewestPage_ = false;
    // The listener starts at the page's newest time, inclusive: a message the backend times later, or in the
    // same millisecond, reaches it, and the page's newest comes again as after a restore.
    int64_t start = 0;
    for (const auto& child : page.children()) {
        start = std::max(start, integerValue(child.value(), "timestamp").value_or(0));
        messageAdded(child);
    }
    keepListenedUntil(start);
    listenFrom(start);
    // The page came with the statuses the cloud holds, and nothing else is held or stored that a receipt
    // could raise: the catch-up starts at the page's newest, as the backend stamps every later receipt later.
    // A catch-up from an older stamp would read every receipt the conversation ever had.
    keepStatusesHeardUntil(start);
    catchUpStatuses();
}

void ChatConversationHandler::receiveOlderThan(int64_t start) {
    // A sender's ticks wait for this phone's receipt of every message in the user's copy, downloaded or not
    // (older than a first page), or downloaded with the receipt lost (a kill before its write went out): those
    // nobody marked received yet are marked as the listener marks what it brings; the listener itself marks
    // those from start on. Once every receipt below a start has been taken by the server, that start is kept,
    // and the next connect reads only the messages timed from it on (those the listener brought since, whose
    // receipts may have died with the phone): a read of the status index would answer every message of the
    // member's own still below received, the whole history of a conversation the other side never opens.
    // Without a point kept (a first connect on this phone) the status index answers those below received.
    const std::string key = receivedUntilKey();
    const auto since = platform::UserDefaults::current().integerValue(key);
    const auto query = since ? messagesRef_->orderByChild("timestamp").startAt(*since).endAt(start)
                             : messagesRef_->orderByChild("status").endAt(ChatMessage::kStatusReceived - 1);
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    query.observeSingle(
        DatabaseEventType::Value,
        [weak, start, key](const DataSnapshot& unreceived, const std::optional<std::string>&) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<std::string> ids;
            for (const auto& child : unreceived.children()) {
                if (!ChatMessage::isValidMessageSnapshot(child)) continue;
                const ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(child);
                if (message.sender == self->senderId_ || message.status >= ChatMessage::kStatusReceived) continue;
                if (message.date >= start) continue;
                ids.push_back(child.key().value_or(""));
            }
            // The server answers a phone's writes in the order they went out: once it has answered the last
            // receipt (refused or not: one refused would be refused again), it holds every one before.
            const platform::cloud::WriteCompletion keep = [start, key](const platform::OptionalError&,
                                                                       const platform::cloud::DatabaseReference&) {
                // Refused (the defaults log why), the point kept stays older: the next connect only reads from further back.
                (void)platform::UserDefaults::current().setInteger(key, start);
            };
            if (ids.empty()) return keep(std::nullopt, *self->messagesRef_);
            for (size_t i = 0; i < ids.size(); ++i) {
                self->messagesRef_->child(ids[i]).updateChildValues({{"status", ChatMessage::kStatusReceived}},
                                                                    i + 1 == ids.size() ? keep : platform::cloud::WriteCompletion());
            }
        },
        [](const platform::Error& error) { platform::systemLog("Unreceived messages not read: " + error.text()); });
}

std::string ChatConversationHandler::receivedUntilKey() const {
    // "/" is in no id (both are keys of the conversation's path), so two pairs of ids never share a key.
    return platform::format("chat_received_until/%@/%@", {senderId_, conversationId_});
}

void ChatConversationHandler::askForUnsettled() {
    // The child-added listener starts at the newest held message, and the catch-up hears only what the
    // backend raised past 100: a message an earlier run left sending that the server took, with newer ones
    // written after it, would be heard of by neither. Each one's own node tells, whatever the clocks say.
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    for (const auto& id : unsettled_) {
        if (unsettledHandles_.contains(id)) continue;
        unsettledHandles_[id] = messagesRef_->child(id).observe(
            DatabaseEventType::Value,
            [weak, id](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                if (auto self = weak.lock()) self->unsettledAnswered(id, snapshot);
            },
            [](const platform::Error& error) { platform::systemLog("Unsent message not read: " + error.text()); });
    }
}

void ChatConversationHandler::unsettledAnswered(const std::string& messageId, const DataSnapshot& snapshot) {
    // Still being written (a handler of an earlier session of this process may have the write out): its
    // answer or the backend's change comes later, through this listener too.
    if (snapshot.exists() && !tookMessage(snapshot)) return;
    if (snapshot.exists() && ChatMessage::isValidMessageSnapshot(snapshot)) {
        ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(snapshot);
        message.setConversationId(conversationId_);
        if (isStatusApplied(message.status)) raiseStatuses({message});
        takeCloudDates({message});
    }
    // Answered for good: taken, or never reached the server (it stays failed).
    unsettled_.erase(messageId);
    if (const auto handle = unsettledHandles_.find(messageId); handle != unsettledHandles_.end()) {
        messagesRef_->child(messageId).removeObserver(handle->second);
        unsettledHandles_.erase(handle);
    }
}

void ChatConversationHandler::catchUpStatuses() {
    // The child-changed listener hears only what changes while it is attached, and a new one reports no
    // change made before: a receipt that came while the conversation was closed or the phone off would
    // never reach the store. The backend stamps every status it raises, so one query since the last change
    // heard finds them all. It listens (a single read could be answered from the phone's stale copy of the
    // conversation) until dispose, which removes every listener at the location.
    const int64_t since = statusesHeardUntil();
    chatTrace(platform::format("Reading the statuses changed since %@", {since}));
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    const auto query = messagesRef_->orderByChild(ChatMessage::kStatusTimestampKey).startAt(since);
    for (const auto type : {DatabaseEventType::ChildAdded, DatabaseEventType::ChildChanged}) {
        query.observe(
            type,
            [weak](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                if (auto self = weak.lock()) self->statusRead(snapshot);
            },
            [](const platform::Error& error) { platform::systemLog("Statuses not read: " + error.text()); });
    }
}

void ChatConversationHandler::statusRead(const DataSnapshot& snapshot) {
    // The query answers each change as its own event, and a catch-up may bring a thousand together: they
    // are read and applied once the batch they came in has been delivered, in parts of kStatusReadsPerPart
    // (one store transaction and one main-queue task each), with one stamp kept once the last part is
    // applied. The task that delivers the batch only keeps it, whatever its size.
    statusReads_.push_back(snapshot);
    if (statusReads_.size() == 1) applyStatusReadsLater();
}

void ChatConversationHandler::applyStatusReadsLater() {
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    platform::Device::current().mainQueue().async([weak] {
        if (auto self = weak.lock()) self->applyStatusReads();
    });
}

void ChatConversationHandler::applyStatusReads() {
    const size_t count = std::min(statusReads_.size(), kStatusReadsPerPart);
    std::vector<ChatMessage> raised;
    for (size_t i = 0; i < count; ++i) {
        const DataSnapshot& read = statusReads_[i];
        if (!ChatMessage::isValidMessageSnapshot(read)) continue;
        ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(read);
        if (message.sender != senderId_) continue;
        message.setConversationId(conversationId_);
        if (isStatusApplied(message.status)) raised.push_back(std::move(message));
        statusesHeard_ = std::max(statusesHeard_, trustedStamp(read).value_or(0));
    }
    statusReads_.erase(statusReads_.begin(), statusReads_.begin() + static_cast<std::ptrdiff_t>(count));
    raiseStatuses(raised);
    takeCloudDates(raised);
    // A stamp kept before its part is in the store would skip what a kill left unapplied.
    if (statusReads_.empty()) {
        keepStatusesHeardUntil(statusesHeard_);
    } else {
        applyStatusReadsLater();
    }
}

std::optional<int64_t> ChatConversationHandler::trustedStamp(const DataSnapshot& snapshot) const {
    // Only the backend writes a stamp (the rules refuse it from clients), and only with a status it raised
    // on the sender's own copy; a stamp anywhere else could come from an older or foreign writer and, kept,
    // would hide every later receipt from the catch-up.
    const auto stamp = integerValue(snapshot.value(), ChatMessage::kStatusTimestampKey);
    const auto status = integerValue(snapshot.value(), "status");
    if (!stamp || !status || textValue(snapshot.value(), "sender") != senderId_) return std::nullopt;
    if (status.value() != ChatMessage::kStatusReturnReceipt && status.value() != ChatMessage::kStatusSeen) {
        return std::nullopt;
    }
    return stamp;
}

std::string ChatConversationHandler::statusesHeardKey() const {
    // "/" is in no id (both are keys of the conversation's path), so two pairs of ids never share a key.
    return platform::format("chat_statuses_heard_until/%@/%@", {senderId_, conversationId_});
}

int64_t ChatConversationHandler::statusesHeardUntil() const {
    return platform::UserDefaults::current().integerValue(statusesHeardKey()).value_or(0);
}

void ChatConversationHandler::keepStatusesHeardUntil(int64_t stamp) {
    if (stamp <= statusesHeardUntil()) return;
    ChatUtil::keepPointAtLeast(statusesHeardKey(), stamp);
}

void ChatConversationHandler::raiseStatuses(const std::vector<ChatMessage>& messages) {
    for (const auto& message : raiseStatusesQuietly(messages)) notifyEvent(kEventMessageChanged, message);
}

std::vector<ChatMessage> ChatConversationHandler::raiseStatusesQuietly(const std::vector<ChatMessage>& messages) {
    std::vector<ChatMessage> raised;
    if (messages.empty()) return raised;
    std::vector<std::pair<std::string, int32_t>> raises;
    for (const auto& message : messages) raises.emplace_back(message.messageId.value_or(""), message.status);
    const auto inStore = ChatDB::getSharedInstance().raiseMessageStatuses(raises);
    for (const auto& message : messages) {
        const std::string id = message.messageId.value_or("");
        const bool inMemory = raiseStatusInMemory(id, message.status);
        if (inMemory || std::find(inStore.begin(), inStore.end(), id) != inStore.end()) raised.push_back(message);
    }
    return raised;
}

bool ChatConversationHandler::raiseStatusInMemory(const std::string& messageId, int32_t status) {
    ChatMessage* held = heldMessage(messageId);
    if (!held || !ChatMessage::raisesStatus(held->status, status)) return false;
    held->status = status;
    return true;
}

int32_t ChatConversationHandler::heldStatus(const std::string& messageId, int32_t fallback) const {
    if (const auto held = findMessageInMemoryById(messageId)) return held->status;
    if (const auto stored = ChatDB::getSharedInstance().getMessageById(messageId)) return stored->status;
    return fallback;
}

void ChatConversationHandler::dispose() {
    // Removing at the location ends the query listener too, whatever query attached it.
    if (messagesRef_) {
        messagesRef_->removeAllObservers();
        for (const auto& [id, handle] : unsettledHandles_) messagesRef_->child(id).removeObserver(handle);
    }
    unsettledHandles_.clear();
    removeAllObservers();
    askingNewestPage_ = false;
    askingOlderPage_ = false;
    messagesRefHandle_ = 0;
    updatedMessagesRefHandle_ = 0;
}

void ChatConversationHandler::messageAdded(const DataSnapshot& snapshot) {
    if (!ChatMessage::isValidMessageSnapshot(snapshot)) {
        chatTrace(platform::format("Discarding invalid snapshot: %@", {jsonText(snapshot.value())}));
        return;
    }
    ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(snapshot);
    message.setConversationId(conversationId_);
    // Group members mark receipt too: the backend turns the sender's copy 250 once every member has.
    if (message.status < ChatMessage::kStatusReceived && message.sender != senderId_) {
        message.updateStatusOnCloud(ChatMessage::kStatusReceived);
    }
    // A held message the backend has taken further (shown as failed after a restore, yet the server took
    // it; or received while nothing listened) takes the cloud's status. A status below sent is the phone's
    // own write not taken yet, which raises nothing.
    if (findMessageInMemoryById(message.messageId.value_or("")) && tookMessage(snapshot) && isStatusApplied(message.status)) {
        raiseStatuses({message});
    }
    // A node heard valid was delivered (the backend adds its sender as it does) and timed by the cloud.
    if (message.sender == senderId_) takeCloudDates({message});
    insertMessageIfNotExists(message);
    // The backend times each message as it delivers it, and the listener brings them in that order: the
    // store now holds every message timed before this one.
    keepListenedUntil(message.date);
    notifyEvent(kEventMessageAdded, message);
}

void ChatConversationHandler::messageChanged(const DataSnapshot& snapshot) {
    chatTrace(platform::format("UPDATED MESSAGE SNAPSHOT: %@", {jsonText(snapshot.value())}));
    if (!ChatMessage::isValidMessageSnapshot(snapshot)) {
        chatTrace(platform::format("Discarding invalid snapshot: %@", {jsonText(snapshot.value())}));
        return;
    }
    // Its stamp is not kept here: the catch-up's listener hears the same change and keeps it once every part
    // heard before it is in the store, so a kill between two parts never skips the rest of them.
    ChatMessage message = ChatMessage::messageFromCloudSnapshotFactory(snapshot);
    message.setConversationId(conversationId_);
    if (!isStatusApplied(message.status)) return;
    chatTrace("Message updated. Data saved successfully.");
    if (ChatDB::getSharedInstance().getMessageById(message.messageId.value_or(""))) {
        // Only upwards: the catch-up, the write's answer or an earlier change may have brought a later status.
        raiseStatuses({message});
        // The backend's delivery of the member's own write, heard while attached, times it anew.
        if (message.sender == senderId_) takeCloudDates({message});
    } else {
        insertMessageIfNotExists(message);
        notifyEvent(kEventMessageAdded, message);
    }
}

void ChatConversationHandler::setStatus(const std::string& messageId, int32_t status) {
    updateMessageStatusInMemory(messageId, status);
    updateMessageStatusOnDB(messageId, status);
}

// ---- sending ----

void ChatConversationHandler::sendTextMessage(const std::string& text, Completion completion) {
    sendTextMessage(text, std::nullopt, std::nullopt, std::move(completion));
}

void ChatConversationHandler::sendTextMessage(const std::string& text, const Text& subtype,
                                              const std::optional<nlohmann::json>& attributes, Completion completion) {
    sendMessageType(ChatMessage::kTypeText, subtype, text, std::nullopt, std::nullopt, attributes, std::move(completion));
}

ChatMessage ChatConversationHandler::newBaseMessage() const {
    ChatMessage message;
    // Generated keys do not depend on the location, so a refused recipient still gets one.
    message.messageId = platform::cloud::Database::of(platform::Device::current()).reference().childByAutoId().key();
    message.sender = senderId_;
    message.senderFullname = user_.fullname();
    // Written after every message held here: a phone behind the cloud would otherwise show it among older
    // ones until the cloud's time comes.
    message.date = std::max(platform::Device::current().nowMs(), messages_.empty() ? int64_t{0} : messages_.back().date);
    message.status = ChatMessage::kStatusSending;
    message.setConversationId(conversationId_);
    message.lang = languageCode();
    chatTrace(platform::format("Created base message type: %@ with id: %@", {message.mtype.value_or("(null)"),
                                                                        message.messageId.value_or("")}));
    return message;
}

void ChatConversationHandler::sendMessageType(const std::string& type, const Text& subtype, const Text& text,
                                              const Text& imageURL, const std::optional<ChatMessageMetadata>& metadata,
                                              const std::optional<nlohmann::json>& attributes, Completion completion) {
    ChatMessage message = newBaseMessage();
    if (text) message.text = text;
    if (imageURL) message.setImageURL(imageURL);
    message.mtype = type;
    if (subtype) message.subtype = subtype;
    if (metadata) message.metadata = metadata;
    message.attributes = attributes;
    message.recipient = recipientId_;
    message.recipientFullName = recipientFullname_;
    message.channel_type = channelType_;
    createLocalMessage(message);
    chatTrace(platform::format("Sending message type: %@ with id: %@", {type, message.messageId.value_or("")}));
    sendMessage(message, std::move(completion));
}

void ChatConversationHandler::sendMessage(const ChatMessage& message, Completion completion) {
    const bool group = channelType_ == ChatMessage::kChannelGroup;
    const std::string authUser = ChatManager::loggedUserId().value_or("(null)");
    if (group) {
        chatTrace(platform::format("SENDING MESSAGE IN GROUP MODE. User: %@", {authUser}));
        chatTrace(platform::format("(Group) Sending message to the cloud:(%@) %@ %@ %@", {message.text.value_or(""),
            message.messageId.value_or(""), message.status, jsonText(message.asCloudMessage())}));
    } else {
        chatTrace(platform::format("SENDING MESSAGE DIRECT MODE. User: %@", {authUser}));
        chatTrace(platform::format("Sending message to the cloud: %@ %@ %@", {message.text.value_or(""),
            message.messageId.value_or(""), message.status}));
    }
    const std::weak_ptr<ChatConversationHandler> weak = weak_from_this();
    const auto storeFile = ChatDB::getSharedInstance().databasePath();
    auto refused = pathRefused();
    // The cloud refuses a longer text too, but only as "permission denied": the sender is told why.
    if (!refused && message.text && message.text->size() > ChatMessage::kMaxTextBytes) {
        refused = chatError(platform::format("The message is longer than %@ bytes", {ChatMessage::kMaxTextBytes}));
    }
    if (refused) {
        platform::systemLog(platform::format("Data could not be saved because of an occurred error: %@", {refused->text()}));
        platform::Device::current().mainQueue().async([weak, storeFile, message, refused, completion = std::move(completion)] {
            settleSend(weak, storeFile, message, ChatMessage::kStatusFailed, refused, completion);
        });
        return;
    }
    messagesRef().child(message.messageId.value_or("")).setValue(
        message.asCloudMessage(),
        [weak, storeFile, message, completion = std::move(completion)](const platform::OptionalError& error,
                                                                       const platform::cloud::DatabaseReference&) {
            if (error) platform::systemLog(platform::format("Data could not be saved with error: %@", {error->text()}));
            else chatTrace("Data saved successfully. Updating status & reloading tableView.");
            settleSend(weak, storeFile, message, error ? ChatMessage::kStatusFailed : ChatMessage::kStatusSent, error,
                       completion);
        });
}

void ChatConversationHandler::settleSend(const std::weak_ptr<ChatConversationHandler>& weak,
                                         const std::optional<std::filesystem::path>& storeFile, ChatMessage message,
                                         int32_t status, const platform::OptionalError& error,
                                         const Completion& completion) {
    if (auto self = weak.lock()) {
        self->finishSend(std::move(message), status, error, completion);
        return;
    }
    // The handler went away while the write was out (its session ended, or the manager dropped it): the
    // store still learns the outcome, unless a session for another user has switched it to their file.
    auto& store = ChatDB::getSharedInstance();
    message.status = status;
    if (store.databasePath() == storeFile) {
        const std::string id = message.messageId.value_or("");
        store.raiseMessageStatuses({{id, status}});
        if (const auto stored = store.getMessageById(id)) message.status = stored->status;
    }
    if (completion) completion(message, error);
}

void ChatConversationHandler::finishSend(ChatMessage message, int32_t status, const platform::OptionalError& error,
                                         const Completion& completion) {
    // The answer may come after the cloud raised the message further (the link dropped between the
    // server taking the write and its answer): the status stays where it is then.
    const std::string id = message.messageId.value_or("");
    message.status = status;
    raiseStatusesQuietly({message});
    message.status = heldStatus(id, status);
    notifyEvent(kEventMessageChanged, message);
    if (completion) completion(message, error);
}

void ChatConversationHandler::updateMessageStatus(int32_t status, const ChatMessage& message) {
    ChatMessage changed = message;
    changed.status = status;
    setStatus(message.messageId.value_or(""), status);
    notifyEvent(kEventMessageChanged, changed);
}

// ---- images ----

void ChatConversationHandler::appendImagePlaceholderMessageWithImage(const platform::media::Image& image,
                                                                     const std::optional<nlohmann::json>& attributes,
                                                                     Completion completion) {
    ChatMessage message = newBaseMessage();
    const std::string fileName = message.imageFilename();
    // A picture not saved is logged where it fails; the message goes on and its upload reads the image.
    (void)saveImageToRecipientMediaFolderAsPNG(image, fileName);
    ChatMessageMetadata metadata;
    metadata.width = static_cast<int64_t>(image.pointWidth());
    metadata.height = static_cast<int64_t>(image.pointHeight());
    message.metadata = metadata;
    message.status = ChatMessage::kStatusUploading;
    message.text = platform::format("Uploading image: %@...", {fileName});
    message.mtype = ChatMessage::kTypeImage;
    message.attributes = attributes;
    message.recipient = recipientId_;
    message.recipientFullName = recipientFullname_;
    message.channel_type = channelType_;
    createLocalMessage(message);
    // Later, as every completion of the handler: the caller's code never runs inside its own call.
    platform::Device::current().mainQueue().async([message, completion = std::move(completion)] {
        if (completion) completion(message, std::nullopt);
    });
}

void ChatConversationHandler::uploadImage(const platform::media::Image& image, const std::string& /*fileName*/,
                                          UploadCompletion completion, Progress progressCallback) {
    auto finish = [completion = std::move(completion)](const std::optional<std::string>& address,
                                                       const platform::OptionalError& error) {
        if (completion) completion(address, error);
    };
    auto png = image.encodePng();
    if (!png.ok()) {
        platform::systemLog(platform::format("an error occurred! %@", {png.error->text()}));
        platform::Device::current().mainQueue().async([finish, error = *png.error] { finish(std::nullopt, error); });
        return;
    }
    const std::string uuid = platform::media::crypto::randomUuid(platform::Device::current().world());
    const std::string path = platform::format("%@/%@.png", {kImagesFolder, uuid});
    chatTrace(platform::format("image remote file path: %@", {path}));
    auto& storage = platform::Device::current().shared<platform::cloud::StorageClient>();
    auto progress = [progressCallback = std::move(progressCallback)](int64_t sent, int64_t total) {
        if (progressCallback) progressCallback(total > 0 ? static_cast<double>(sent) / static_cast<double>(total) : 1.0);
    };
    storage.put(path, std::move(*png.value), kImageContentType, std::move(progress),
                [path, finish](const platform::Result<platform::cloud::StorageMetadata>& stored) {
                    if (!stored.ok()) {
                        platform::systemLog("an error occurred!");
                        finish(std::nullopt, stored.error);
                        return;
                    }
                    platform::Device::current().shared<platform::cloud::StorageClient>().downloadAddress(
                        path, [finish](const platform::Result<std::string>& address) {
                            if (!address.ok()) {
                                platform::systemLog(platform::format("an error occurred! %@", {address.error->text()}));
                                finish(std::nullopt, address.error);
                                return;
                            }
                            chatTrace(platform::format("Download url: %@", {*address.value}));
                            finish(*address.value, std::nullopt);
                        });
                });
}

void ChatConversationHandler::sendImagePlaceholderMessage(const ChatMessage& message, Completion completion) {
    const std::string messageId = message.messageId.value_or("");
    ChatDB::getSharedInstance().updateMessage(messageId, message.status, message.text.value_or(""),
                                              message.snapshotAsJSONString());
    updateMessageInMemory(messageId, message.status, message.text, message.imageURL());
    notifyEvent(kEventMessageChanged, message);
    sendMessage(message, std::move(completion));
}

// ---- bookkeeping ----

std::string ChatConversationHandler::createLocalMessage(const ChatMessage& message) {
    insertMessageInMemoryIfNotExists(message);
    insertMessageOnDBIfNotExists(message);
    notifyEvent(kEventMessageAdded, message);
    return message.messageId.value_or("");
}

void ChatConversationHandler::insertMessageIfNotExists(const ChatMessage& message) {
    insertMessageInMemoryIfNotExists(message);
    insertMessageOnDBIfNotExists(message);
}

bool ChatConversationHandler::insertMessageInMemoryIfNotExists(const ChatMessage& message) {
    if (heldMessage(message.messageId.value_or(""))) {
        chatTrace("message found, skipping insert");
        return false;
    }
    const auto at = std::upper_bound(messages_.begin(), messages_.end(), message.date,
                                     [](int64_t date, const ChatMessage& held) { return date < held.date; });
    const auto position = static_cast<size_t>(at - messages_.begin());
    messages_.insert(at, message);
    indexHeldFrom(position);
    return true;
}

bool ChatConversationHandler::insertMessageOnDBIfNotExists(const ChatMessage& message) {
    return ChatDB::getSharedInstance().insertMessageIfNotExists(message);
}

std::optional<ChatMessage> ChatConversationHandler::findMessageInMemoryById(const std::string& messageId) const {
    if (const ChatMessage* held = heldMessage(messageId)) return *held;
    return std::nullopt;
}

ChatMessage* ChatConversationHandler::heldMessage(const std::string& messageId) {
    const auto found = heldAt_.find(messageId);
    if (found == heldAt_.end()) return nullptr;
    platform::countWork(platform::Work::HeldMessagesVisited);
    return &messages_[found->second];
}

const ChatMessage* ChatConversationHandler::heldMessage(const std::string& messageId) const {
    return const_cast<ChatConversationHandler*>(this)->heldMessage(messageId);
}

void ChatConversationHandler::indexHeldFrom(size_t position) {
    // A message without an id is held but can never be looked up, as no id equals it.
    for (size_t at = position; at < messages_.size(); ++at) {
        if (!messages_[at].messageId) continue;
        platform::countWork(platform::Work::HeldMessagesVisited);
        heldAt_[*messages_[at].messageId] = at;
    }
}

void ChatConversationHandler::updateMessageStatusInMemory(const std::string& messageId, int32_t status) {
    if (ChatMessage* held = heldMessage(messageId)) held->status = status;
}

void ChatConversationHandler::updateMessageInMemory(const std::string& messageId, int32_t status, const Text& text,
                                                    const Text& imageURL) {
    ChatMessage* held = heldMessage(messageId);
    if (!held) return;
    held->status = status;
    held->text = text;
    held->setImageURL(imageURL);
}

void ChatConversationHandler::updateMessageStatusOnDB(const std::string& messageId, int32_t status) {
    ChatDB::getSharedInstance().updateMessage(messageId, status);
}

// ---- media folder ----

platform::Result<std::filesystem::path> ChatConversationHandler::mediaFolderPath() const {
    return ChatMessage::mediaFolderPathOfRecipient(recipientId_);
}

platform::OptionalError ChatConversationHandler::saveImageToRecipientMediaFolderAsPNG(
    const platform::media::Image& image, const std::string& imageFileName) const {
    auto folder = mediaFolderPath();
    if (!folder.ok()) {
        platform::systemLog(platform::format("Error. Image not saved: %@", {folder.error->text()}));
        return folder.error;
    }
    return ChatImageUtil::writeImageAsPNG(image, imageFileName, *folder.value);
}

}  // namespace tandivo::chat
