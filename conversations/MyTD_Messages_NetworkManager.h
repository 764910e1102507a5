#pragma once
// The messages' cloud manager: the tree under conversations/<cid>/messages, generated message ids, the
// single read of a message and the older page, the per-conversation message listeners (recorded in
// _handlers) and the per-message recipient listeners (recorded in _handlers_messages), the send write and
// the writes of the logged user's own recipient entry. Holds no message state: what it reads goes to the
// messages manager, which stores it and applies the receipt rules. Created by the cloud core (MyTandivo
// networkManager messagesNetworkManager) and owned by a shared_ptr; any thread may call it.
//
// Ids are checked before they become paths: an id that is not one valid key refuses the operation with the
// database's InvalidArgument error. A delivered message whose ids differ from its path is logged and
// skipped. Where answers run: snapshots hop to the background global queue, which parses, stores and
// posts; writes answer on the main queue, or at once on the calling thread when refused (offline, bad id).
// A listener the database refuses or revokes is logged and its record removed, so a later call attaches
// again.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "core/MyTD_NetworkData_Handler.h"
#include "core/MyTD_NetworkData_HandlerList.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

// Posted on the background global queue after a message delivered by a conversation's listener has been
// saved, and after a recipient entry delivered by a recipient listener has been saved, with
// {MyTD_EVENT_USERINFO_MESSAGE_ID: the message id, MyTD_EVENT_USERINFO_CONVERSATION_ID: the conversation id}.
inline constexpr const char* MyTD_EVENT_MESSAGE_ADDED = "MyTD_EVENT_MESSAGE_ADDED";
inline constexpr const char* MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS = "MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS";
inline constexpr const char* MyTD_EVENT_USERINFO_MESSAGE_ID = "MyTD_EVENT_USERINFO_MESSAGE_ID";

class MyTD_Messages_NetworkManager : public std::enable_shared_from_this<MyTD_Messages_NetworkManager> {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    using MessageCompletion =
        std::function<void(const std::optional<MyTD_Message>& message, const std::optional<platform::Error>& error)>;
    using MessagesCompletion = std::function<void(const std::optional<std::vector<MyTD_Message>>& messages,
                                                  const std::optional<platform::Error>& error)>;

    MyTD_Messages_NetworkManager() = default;
    MyTD_Messages_NetworkManager(const MyTD_Messages_NetworkManager&) = delete;
    MyTD_Messages_NetworkManager& operator=(const MyTD_Messages_NetworkManager&) = delete;

    // The thin wrappers of the cloud core's registry (MyTD_CloudManager_Base), on the list the flag picks.
    std::optional<MyTD_NetworkData_Handler> getHandlerForPath(std::string_view path, std::string_view type,
                                                              bool onMessages);
    MyTD_NetworkData_Handler addHandler(platform::cloud::ObserverHandle handle,
                                        const platform::cloud::DatabaseReference& ref, std::string_view type,
                                        bool onMessages);
    void removeHandlerForPath(std::string_view path, bool onMessages);
    void removeHandlerForPath(std::string_view path, std::string_view type, bool onMessages);
    void removeAllHandlersOnMessages(bool onMessages);

    const MyTD_NetworkData_HandlerList& handlers(bool onMessages) const {
        return onMessages ? _handlers_messages : _handlers;
    }

    // Paths: new references under the environment root, or the error of the first id that is no key.
    Reference getMessagesPath(const std::string& conversationId) const;  // conversations/<cid>/messages
    Reference getMessagePath(const std::string& messageId, const std::string& conversationId) const;
    Reference getMessageDetailsPath(const std::string& messageId, const std::string& conversationId) const;
    Reference getMessageMediaPath(const std::string& messageId, const std::string& conversationId) const;
    Reference getMessageRecipientsPath(const std::string& messageId, const std::string& conversationId) const;
    Reference getMessageRecipientPath(const std::string& messageId, const std::string& conversationId,
                                      const std::string& userId) const;

    // A new generated child key of the conversation's messages node (nothing is written); "" when the
    // conversation id is no key.
    std::string createMessageIdForConversation(const std::string& conversationId);

    // Reads the message node once; answered once on the background global queue with the message as stored
    // after its receipts, or (none, generic error 0) when the node is missing or its ids differ from its
    // path, or (none, the database's or the id's error).
    void checkMessage(const MyTD_Message& message, MessageCompletion completion);
    // One page of at most limit messages not stored yet (every one for all()), up to the oldest delivered
    // one's millisecond (all the way to the newest with nothing delivered, MyTD_StartBoundary), never before
    // the user joined a private group. Answered once on the background global queue with the messages as
    // stored after their receipts, in key order; (none, generic error 0) for an empty page, and at once,
    // without asking the cloud, for a page of none; (none, the database's or the id's error). Offline the
    // answer waits for the link.
    void checkPreviousMessages(const std::string& conversationId, MyTD_MessagesPageLimit limit,
                               MessagesCompletion completion);

    // The time the conversation's message listener starts at: the newest creation time the cloud has
    // delivered (rows not stored "SENDING" or "FAILED"), that millisecond included (MyTD_StartBoundary);
    // with nothing delivered, the user's last-read time in a one-to-one conversation, the later of joining
    // and last-read time in a group, 1 without a stored conversation (a missing private row counts as 0).
    int64_t synchStartValue(const std::string& conversationId);
    // Attaches the conversation's child-added listener from synchStartValue, unless one is recorded. Each
    // delivered message is saved by the messages manager, then MyTD_EVENT_MESSAGE_ADDED is posted; the
    // delivered messages already stored in the starting millisecond are passed over, once each.
    void synchConversation(const std::string& conversationId);
    void removeSynchConversation(const std::string& conversationId);
    // Attaches the message's child-changed and child-added (after its newest entry) recipient listeners,
    // unless the child-changed one is recorded. Each delivered entry is saved by the messages manager, then
    // MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS is posted.
    void synchMessageRecipients(const MyTD_Message& message);
    void removeSynchForMessageRecipients(const MyTD_Message& message);

    // Gives the message an id when it has none (or "null"), stores it "SENDING" and writes it with server
    // timestamps. Until the cloud answers the write, the listeners pass the message over: what they would
    // bring is this phone's estimate of the cloud's time. Once written, the message is read back and saved
    // with the cloud's time (as a listener saves it, MyTD_EVENT_MESSAGE_ADDED posted); a failed read
    // leaves it "SENDING" for the listener to bring. Answers (the message, none), or (none, the error)
    // after storing it "FAILED".
    void sendMessage(MyTD_Message message, MessageCompletion completion);

    // Write the logged user's own recipient entry of the message with that status and the server's time.
    void uploadStatusMessageSent(const MyTD_Message& message, Completion completion);
    void uploadStatusMessageReceived(const MyTD_Message& message, Completion completion);
    void uploadStatusMessageRead(const MyTD_Message& message, Completion completion);

private:
    MyTD_NetworkData_HandlerList& list(bool onMessages) { return onMessages ? _handlers_messages : _handlers; }

    void uploadStatus(const MyTD_Message& message, const char* status, Completion completion);
    // Records handle (attached to ref as type) unless ref and type are recorded; the listener's cancel
    // answer, which arrives later, forgets the record when it still holds this very listener.
    using Listen = std::function<platform::cloud::ObserverHandle(const std::function<void()>& cancelled)>;
    void attachOnce(const platform::cloud::DatabaseReference& ref, std::string_view type, bool onMessages,
                    const Listen& listen);

    // Whether the message is being written and its write not answered yet.
    bool isAwaitingCloud(const std::string& messageId);
    void setAwaitingCloud(const std::string& messageId, bool awaiting);

    MyTD_NetworkData_HandlerList _handlers;
    MyTD_NetworkData_HandlerList _handlers_messages;
    platform::RankedMutex _awaitingLock{platform::lock_rank::kLeaf, "MyTD_Messages_NetworkManager._awaitingLock"};
    std::unordered_set<std::string> _awaitingCloud;  // guarded by _awaitingLock
    // Serialises attaching and detaching listeners and the building of the older-page query.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Messages_NetworkManager._synchObject"};
};

}  // namespace tandivo
