#pragma once
// The messages domain. Send side: builds text, media and system messages, fills in the sender, type,
// creation time and recipients from the stored conversation, uploads an attachment before its message and
// hands the message to the cloud manager's send write. Receive side: starts and stops the listeners the
// messages' cloud manager keeps, saves what they deliver (row, media cache row, conversation's last
// message), applies the delivery and read receipts, marks shown messages read and serves the conversation
// screens' pages and queries from the message table. Held by the data manager (MyTandivo dataManager
// messagesManager); holds no state and no lock. saveMessage and saveMessageRecipient run on the background
// queue of the listener handlers; the rest on the caller's thread. Pages are answered later on the main
// queue; send completions come on the main queue (the cloud write's or the upload's), or at once on the
// calling thread when the write is refused (offline, bad id).
//
// Receipts never go down: a message counts as read when its row is "READ", when it is the one the user's
// read pointer names, when it is older than the pointer's time, or when the user's own entry in the
// delivered message already says "READ" (another Device of the user read it); its entry is then written
// "READ", never "RECEIVED" ("PENDING" < "RECEIVED" < "READ").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "core/MyTD_ManagerHelpers.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace tandivo {

struct MyTD_Conversation;

class MyTD_Messages_Manager {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    // A page of messages, newest first.
    using PageCompletion = std::function<void(std::vector<MyTD_Message> page)>;
    // How an answer of an older page stands in its page. A page that asks the cloud answers twice: its stored
    // part at once (more follows), then the cloud's part, which ends the page; any other answers once.
    struct OlderPagePart {
        // Another answer of the same page follows.
        bool more = false;
        // The cloud's part ended unanswered, as the link was down when it was asked or dropped before the
        // cloud answered: what lies before the page is not known. A refusal or nothing older is no error.
        std::optional<platform::Error> error;
    };
    using OlderPageCompletion = std::function<void(std::vector<MyTD_Message> page, const OlderPagePart& part)>;
    // Where an older page may come from: the store alone, or the cloud too when the store holds too few.
    enum class PageSource { StoreOnly, StoreThenCloud };

    // (the message, none) once sent, (none, the error) otherwise; a refused upload gives both: (the message
    // "FAILED", the error).
    using MessageCompletion =
        std::function<void(const std::optional<MyTD_Message>& message, const std::optional<platform::Error>& error)>;

    MyTD_Messages_Manager() = default;
    MyTD_Messages_Manager(const MyTD_Messages_Manager&) = delete;
    MyTD_Messages_Manager& operator=(const MyTD_Messages_Manager&) = delete;

    // Sending --------------------------------------------------------------------------------------------------

    // A "TEXT" message of the logged user into the conversation.
    void sendMessageText(const std::string& text, const std::string& conversationId, MessageCompletion completion);
    // The given message through the common send.
    void sendMessageText(MyTD_Message message, MessageCompletion completion);
    // A "MEDIA" message of the logged user with its attachment.
    void sendMessageMedia(const std::string& caption, platform::Bytes data, platform::Bytes thumbnail,
                          const std::string& fileType, const std::string& conversationId,
                          MessageCompletion completion);
    // Under a new message id: the bytes into the media cache, the thumbnail then the file into storage, the
    // media fields filled in, then the common send. Without either bytes: the common send, nothing uploaded.
    // A refused upload answers (the message "FAILED", the error) and stores and writes nothing; the cached
    // bytes stay for sendMessageFailed.
    void sendMessageMedia(MyTD_Message message, std::optional<platform::Bytes> data,
                          std::optional<platform::Bytes> thumbnail, MessageCompletion completion);
    // The common send: the stored conversation's type when the message names none, the creation time when
    // 9 or less, recipients by the stored conversation's type (none for "SYSTEM"), the send write, then
    // (not for "SYSTEM") the push hook. A refused write leaves the row "FAILED".
    void sendMessage(MyTD_Message message, MessageCompletion completion);
    // "SYSTEM" messages whose text is the string-table sentence with the logged user's full name.
    void sendSystemMessageJoinToConversation(const std::string& conversationId, MessageCompletion completion);
    void sendSystemMessageJoinStreamingToConversation(const std::string& conversationId,
                                                      MessageCompletion completion);
    void sendSystemMessageLeftToConversation(const std::string& conversationId, MessageCompletion completion);
    // The new conversation's first "SYSTEM" message; the completion gets the send's error.
    void initializeMessagesForConversation(const MyTD_Conversation& conversation, Completion completion);
    // Sends a "MEDIA" message again, under a new id, from its cached attachment; (none, generic error 0)
    // without cached bytes. Any other message: nothing, and no answer.
    void sendMessageFailed(const MyTD_Message& message, MessageCompletion completion);

    // Listener control --------------------------------------------------------------------------------------

    void synchMessagesForConversation(const std::string& conversationId);
    // Detaches that conversation's message listener (the others stay) and every recipient listener.
    void stopSynchMessagesForConversation(const std::string& conversationId);
    // Attaches the message's recipient listeners unless it is read by all or in a public group.
    void synchMessageRecipients(const MyTD_Message& message);
    void stopSynchMessageRecipients(const MyTD_Message& message);
    void stopSynchAllMessageRecipients();

    // What the listeners deliver ----------------------------------------------------------------------------

    // Stores a message from the cloud (a new row: "SENDING" when the logged user sent it, else "RECEIVED"; a
    // stored row keeps its status), its media cache row, then receiveMessage. Answers the message as stored
    // after its receipts.
    MyTD_Message saveMessage(const MyTD_Message& message);
    // Stores the entry in the message's recipient list, then receiveRecipient. Answers the stored entry.
    std::optional<MyTD_Message_Recipient> saveMessageRecipient(const MyTD_Message_Recipient& recipient,
                                                               const std::string& messageId);
    // The conversation's last message, then the receipts of a one-to-one or private-group message that is
    // not "SYSTEM": the own message "SENT" (row and entry) and the read pointer moved to it; another member's
    // "READ" when it counts as read (see above), else "RECEIVED", in the row and the own entry.
    void receiveMessage(const std::string& messageId);
    // Detaches the message's recipient listeners once it is read by all.
    void receiveRecipient(const std::string& messageId);
    // Marks the message read: the own entry "READ" for another member's one-to-one or private-group message
    // (on every call), the row "READ", the read pointer moved to it, then its conversation recounted and
    // MyTD_EVENT_UNREAD_MESSAGE_UPDATED posted with both ids.
    void readMessage(const std::string& messageId);
    // Creates or refreshes the message's media cache row; bytes stay valid only while their address does.
    void checkMedia(const MyTD_Message& message);

    // Set and store the local status, then write the user's own entry with it; the completion (may be
    // empty) gets the write's error.
    void uploadStatusMessageSent(MyTD_Message message, Completion completion);
    void uploadStatusMessageReceived(MyTD_Message message, Completion completion);
    void uploadStatusMessageRead(MyTD_Message message, Completion completion);

    // Pages and queries ---------------------------------------------------------------------------------------

    // The pages next to the messages a screen shows (in any order), each bounded as MyTD_MessagesPageBound
    // says, newest first. Every answer comes on the main queue of the Device that asked, always after the
    // call has returned: a cloud that refuses or has nothing older leaves the stored page as it is. A page is
    // answered once, but for the older page that asks the cloud below.

    // Up to limit stored messages older than those shown (the newest stored ones when none is shown). From
    // StoreThenCloud with fewer than 5 of them stored, these are answered at once as the page's stored part,
    // and the cloud's older page (every older message for all(), newest first too) follows as its cloud part,
    // while the link holds: the link down at the ask, or dropping before the cloud answers, ends the cloud
    // part at once with the generic error and no messages, so a screen is never left waiting for the link.
    void getPreviousMessages(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                             MyTD_MessagesPageLimit limit, PageSource source, OlderPageCompletion completion);
    // Up to limit stored messages newer than those shown (every one when none is shown); never from the cloud.
    void getNextMessages(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                         MyTD_MessagesPageLimit limit, PageCompletion completion);
    // The stored messages a screen opens on, read at once, in no set order: the anchor, up to newerLimit
    // messages after it and up to olderLimit before those; without an anchor, the newest olderLimit messages.
    std::vector<MyTD_Message> getMessagesAround(const std::string& conversationId,
                                                const std::optional<MyTD_Message>& anchor,
                                                MyTD_MessagesPageLimit newerLimit, MyTD_MessagesPageLimit olderLimit);

    std::optional<MyTD_Message> getMessageById(const std::string& messageId);
    std::optional<MyTD_Message> getFirstUnreadMessageForConversation(const std::string& conversationId);
    std::vector<MyTD_Message> getMessagesForConversation(const std::string& conversationId,
                                                         MyTD_MessagesPageLimit limit);
    std::vector<MyTD_Message> getMessagesForConversation(const std::string& conversationId,
                                                         const std::string& messageType);
    // The stored message the stored conversation names as its last message, or none.
    std::optional<MyTD_Message> getLastMessageForConversation(const std::string& conversationId);
    int64_t getUnreadMessagePublicConversation();
    int64_t getUnreadMessagePrivateConversation();

private:
    // The method trace of every file of the class.
    static constexpr MyTD_MethodLog log{"MyTD_Messages_Manager:"};

    // A new message of the logged user into the conversation.
    static MyTD_Message newMessage(const std::string& conversationId, const std::string& messageType);
    void sendSystemMessage(const std::string& conversationId, const char* textKey, MessageCompletion completion);
    void uploadStatus(MyTD_Message message, const char* status, Completion completion);
};

}  // namespace tandivo
