#pragma once
// One conversation of the signed-in user (with another user or a group): its messages in memory, oldest
// first, restored from the message store; the listeners on the user's cloud copy of the conversation;
// sending text and image messages with their statuses kept in memory, store and cloud; the status 200
// written back into messages from others; and the events that tell the screens about it. Made and cached
// by ChatManager (shared ownership); used on the Device's main queue. Listeners and completions hold the
// handler weakly, so a handler that is gone ignores them.
//
// A message's status follows the cloud and never goes down: 100 (one tick) once the server took it, 250
// (two ticks) once received, 300 (seen, two ticks too) once read; whatever order the listener, the
// catch-up and a write's answer bring them in, a lower status never replaces a higher one, and failed
// replaces only a message the server has not taken. In a group, received means received by every member
// and seen read by every member (the backend counts the members who hold a copy of the message).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatImageDownloadManager.h"
#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatObserverRegistry.h"
#include "chat_engine/ChatUser.h"
#include "platform/cloud/database/snapshot.h"

namespace tandivo::chat {

class ChatConversationHandler : public std::enable_shared_from_this<ChatConversationHandler> {
public:
    // Events, each delivered with the message concerned.
    static constexpr int kEventMessageAdded = 0;  // also when the cloud delivers a held message again
    static constexpr int kEventMessageChanged = 2;
    // The most catch-up reads one main-queue task applies (one store transaction): a thousand receipts
    // heard at once never hold the queue for long.
    static constexpr size_t kStatusReadsPerPart = 100;

    using Completion = std::function<void(const ChatMessage& message, const platform::OptionalError& error)>;
    using UploadCompletion = std::function<void(const std::optional<std::string>& address,
                                                const platform::OptionalError& error)>;
    using Progress = std::function<void(double fractionCompleted)>;
    using Registry = ChatObserverRegistry<ChatMessage>;

    // A direct conversation with the user recipientId, or a group's, for the manager's session user.
    static std::shared_ptr<ChatConversationHandler> initWithRecipient(const std::string& recipientId,
                                                                      const std::string& recipientFullName);
    static std::shared_ptr<ChatConversationHandler> initWithGroupId(const std::string& groupId,
                                                                    const std::string& groupName);

    // Appends the conversation's newest stored messages, oldest first; those left sending or uploading by
    // an earlier run read as failed (in memory only).
    void restoreMessagesFromDB();
    // Attaches the child-added listener (with messages held, from the point of the cloud's order the store
    // holds everything before, inclusive; with none held, once the newest page of the user's copy has come,
    // from its newest on) and the child-changed listener on the user's copy, unless attached; a listener on each message the restore found left
    // sending, until the cloud tells whether the server took it; and one query of the messages whose status
    // the backend changed since the conversation last heard a change, which raises the user's own held and
    // stored ones (event 2 each).
    void connect();
    // Removes both listeners and every observer; the messages stay and a later connect attaches again.
    void dispose();

    // ---- older pages ----
    using PageCompletion = std::function<void(size_t added)>;
    // The page of messages before the oldest held, put in front of the held ones without events: from the
    // store, and what the store lacks from a bounded range of the user's cloud copy (stored too). The
    // completion is called once, later, with how many were added (0: none older, or none could be read).
    // While a read of the cloud is out, a further ask answers what the store had.
    void loadOlderMessages(PageCompletion completion);

    // ---- sending (each completion is called once, later, with the message and the error or nothing) ----
    void sendTextMessage(const std::string& text, Completion completion);
    void sendTextMessage(const std::string& text, const Text& subtype, const std::optional<nlohmann::json>& attributes,
                         Completion completion);
    // Builds the message, stores and announces it (event 0), then writes it to the cloud.
    void sendMessageType(const std::string& type, const Text& subtype, const Text& text, const Text& imageURL,
                         const std::optional<ChatMessageMetadata>& metadata,
                         const std::optional<nlohmann::json>& attributes, Completion completion);
    // Writes a stored message to the user's cloud copy: 100 when the server took it, -100 when it refused
    // (memory, store, event 2). Offline the write waits for the link; the message stays 0 meanwhile. A
    // handler gone before the answer still has the status stored and given to the completion.
    void sendMessage(const ChatMessage& message, Completion completion);
    // The image message before its upload: the picture saved as <id>.png in the media folder, status 5,
    // event 0; the completion gets the message.
    void appendImagePlaceholderMessageWithImage(const platform::media::Image& image,
                                                const std::optional<nlohmann::json>& attributes, Completion completion);
    // Uploads the picture as PNG to "images/<new UUID>.png" and answers its download address. fileName plays
    // no part in the object's name.
    void uploadImage(const platform::media::Image& image, const std::string& fileName, UploadCompletion completion,
                     Progress progressCallback);
    // The uploaded image message (its text, address and status 0 set by the caller): stored, event 2, sent.
    void sendImagePlaceholderMessage(const ChatMessage& message, Completion completion);
    // The status in memory and store by the message's id, then event 2.
    void updateMessageStatus(int32_t status, const ChatMessage& message);

    // ---- bookkeeping ----
    // A new outgoing message with a generated id (nothing is written), status 0 and the phone's time of now
    // (or of the newest held message, when later), which it keeps only until the cloud tells the time it
    // gave the message.
    ChatMessage newBaseMessage() const;
    // Memory, store, event 0; answers the id.
    std::string createLocalMessage(const ChatMessage& message);
    // In memory, then in the store, when not there yet (no event).
    void insertMessageIfNotExists(const ChatMessage& message);
    // Kept in date order; false when a message with that id is held.
    bool insertMessageInMemoryIfNotExists(const ChatMessage& message);
    bool insertMessageOnDBIfNotExists(const ChatMessage& message);
    std::optional<ChatMessage> findMessageInMemoryById(const std::string& messageId) const;
    void updateMessageStatusInMemory(const std::string& messageId, int32_t status);
    // Status, text and image address of the held message with that id; nothing when none.
    void updateMessageInMemory(const std::string& messageId, int32_t status, const Text& text, const Text& imageURL);
    void updateMessageStatusOnDB(const std::string& messageId, int32_t status);

    // ---- media folder ----
    // Documents/chatConversationsMedia/<recipientId>/media.
    platform::Result<std::filesystem::path> mediaFolderPath() const;
    // Writes the picture as PNG, atomically, into the media folder (made when missing); failures are logged
    // and answered.
    platform::OptionalError saveImageToRecipientMediaFolderAsPNG(const platform::media::Image& image,
                                                                 const std::string& imageFileName) const;

    // ---- observers ----
    Registry::Handle observeEvent(int event, Registry::Callback callback) {
        return observers_.observeEvent(event, std::move(callback));
    }
    void removeObserverWithHandle(Registry::Handle handle) { observers_.removeObserverWithHandle(handle); }
    void removeAllObservers() { observers_.removeAllObservers(); }
    void notifyEvent(int event, const ChatMessage& message) { observers_.notifyEvent(event, message); }

    const ChatUser& user() const { return user_; }
    const std::string& recipientId() const { return recipientId_; }
    const std::string& recipientFullname() const { return recipientFullname_; }
    const std::string& senderId() const { return senderId_; }
    const std::string& conversationId() const { return conversationId_; }
    const std::string& channel_type() const { return channelType_; }
    const std::vector<ChatMessage>& messages() const { return messages_; }
    bool connected() const { return messagesRefHandle_ != 0 || askingNewestPage_; }
    ChatImageDownloadManager& imageDownloader() { return imageDownloader_; }

    ChatConversationHandler(const std::string& recipientId, const std::string& recipientFullname,
                            const char* channelType);

private:
    platform::cloud::DatabaseReference messagesRef() const;
    // Why the session user's and the recipient's ids cannot name the conversation's node, or nothing.
    platform::OptionalError pathRefused() const;
    // The child-added listener, from start (a message time) on, inclusive, and the receipts of older ones.
    void listenFrom(int64_t start);
    // Where the listener starts with messages held: a point of the cloud's order, never of this phone's clock
    // (the member's own messages keep the phone's time until the cloud's comes, and the backend times every
    // message as it delivers it). The newest time the listener brought and the store holds, kept per user
    // and conversation so that it outlives the handler and the process; without one kept (a store written
    // before), the newest held message the cloud timed: another member's, or one the server took.
    std::string listenedUntilKey() const;
    int64_t listenerStart() const;
    void keepListenedUntil(int64_t stamp);
    // The held and stored messages of these (each read from a node the server took, so timed by the cloud)
    // take the cloud's time, moved to their place in date order; event 2 for each held one that moved.
    void takeCloudDates(const std::vector<ChatMessage>& fromCloud);
    // With nothing held: the conversation's newest page from the cloud, then the listener from it on.
    void askNewestPage();
    void newestPageRead(const platform::cloud::DataSnapshot& page);
    // The messages from others timed before start (where the listener begins) that no phone of the user has
    // marked received, marked received in the user's copy, held or not.
    void receiveOlderThan(int64_t start);
    // The user defaults' key of the point of the cloud's order below which every message from others has the
    // receipt of this phone's member taken by the server.
    std::string receivedUntilKey() const;
    // The rest of an older page from the cloud: at most `wanted` messages timed at or before `before`, beside
    // the `sameTime` held of that millisecond, which come again.
    void readOlderFromTheCloud(int64_t before, size_t wanted, size_t sameTime, size_t added, PageCompletion completion);
    // The messages not held yet put in front, in date order, as one block; answers how many.
    size_t holdOlder(std::vector<ChatMessage> older);
    // A stored message as the handler holds it: one an earlier run left sending or uploading reads as failed.
    void heldAsRestored(ChatMessage& message);
    void messageAdded(const platform::cloud::DataSnapshot& snapshot);
    void messageChanged(const platform::cloud::DataSnapshot& snapshot);
    void catchUpStatuses();
    // A listener on each message an earlier run left sending (unsettled_), until its node shows whether the
    // server took it; taken, it raises the held and stored message to the cloud's status.
    void askForUnsettled();
    void unsettledAnswered(const std::string& messageId, const platform::cloud::DataSnapshot& snapshot);
    // A message whose status the backend changed, queued to be read and to raise the user's own held and
    // stored message with the rest of its batch (applyStatusReads).
    void statusRead(const platform::cloud::DataSnapshot& snapshot);
    // The next part of statusReads_, and a later task for the rest.
    void applyStatusReads();
    void applyStatusReadsLater();
    // The snapshot's status stamp when the engine can trust it: on the user's own message, at a status
    // only the backend sets.
    std::optional<int64_t> trustedStamp(const platform::cloud::DataSnapshot& snapshot) const;
    // The latest trusted status stamp heard in this conversation, kept in the user defaults per user and
    // conversation so that it outlives the handler and the process.
    std::string statusesHeardKey() const;
    int64_t statusesHeardUntil() const;
    void keepStatusesHeardUntil(int64_t stamp);
    // Each message's status into memory and store where it is a raise (ChatMessage::raisesStatus), the
    // store in one transaction; event 2 for each message raised somewhere.
    void raiseStatuses(const std::vector<ChatMessage>& messages);
    // The same without events; answers the messages raised somewhere.
    std::vector<ChatMessage> raiseStatusesQuietly(const std::vector<ChatMessage>& messages);
    bool raiseStatusInMemory(const std::string& messageId, int32_t status);
    // The status of the message held in memory, else in the store, else fallback.
    int32_t heldStatus(const std::string& messageId, int32_t fallback) const;
    // Status into memory and store where it is a raise, event 2 with message at the status now held,
    // completion.
    void finishSend(ChatMessage message, int32_t status, const platform::OptionalError& error,
                    const Completion& completion);
    // The outcome of a write: finishSend on the handler while it lives; once it is gone, the status still
    // goes into the store the message was sent from (storeFile) and to the completion.
    static void settleSend(const std::weak_ptr<ChatConversationHandler>& weak,
                           const std::optional<std::filesystem::path>& storeFile, ChatMessage message, int32_t status,
                           const platform::OptionalError& error, const Completion& completion);
    void setStatus(const std::string& messageId, int32_t status);
    // The held message with that id, found through heldAt_; nothing when none is held.
    ChatMessage* heldMessage(const std::string& messageId);
    const ChatMessage* heldMessage(const std::string& messageId) const;
    // heldAt_ told the positions of messages_ from position on, after an insertion moved them.
    void indexHeldFrom(size_t position);

    ChatUser user_;
    std::string recipientId_;
    std::string recipientFullname_;
    std::string senderId_;
    std::string conversationId_;
    std::string channelType_;
    std::vector<ChatMessage> messages_;  // one per id
    // Where each held message is in messages_, by id: a busy conversation finds the message a change is
    // about in the same few steps whatever history it holds.
    std::unordered_map<std::string, size_t> heldAt_;
    std::optional<platform::cloud::DatabaseReference> messagesRef_;
    uint64_t messagesRefHandle_ = 0;
    uint64_t updatedMessagesRefHandle_ = 0;
    bool askingNewestPage_ = false;  // connected, the newest page not answered yet
    bool askingOlderPage_ = false;   // a read of an older page from the cloud is out
    std::vector<platform::cloud::DataSnapshot> statusReads_;  // heard by the catch-up, not applied yet
    int64_t statusesHeard_ = 0;             // the latest trusted stamp among the parts applied
    // Restored at sending: the cloud has not told yet whether the server took them.
    std::set<std::string> unsettled_;
    std::unordered_map<std::string, uint64_t> unsettledHandles_;
    ChatImageDownloadManager imageDownloader_;
    Registry observers_{1};
};

}  // namespace tandivo::chat
