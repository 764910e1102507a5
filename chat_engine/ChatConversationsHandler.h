#pragma once
// The signed-in user's conversation lists, active and archived: restored from the message store, kept up to
// date by listeners on the user's two list nodes (written by the chat backend), stored row by row, and told
// to the list screens as events. Made once per session by ChatManager (shared ownership); used on the
// Device's main queue. Listeners hold the handler weakly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatObserverRegistry.h"
#include "chat_engine/ChatUser.h"

namespace tandivo::chat {

class ChatConversationsHandler : public std::enable_shared_from_this<ChatConversationsHandler> {
public:
    // Events, each delivered with the conversation concerned.
    static constexpr int kEventAdded = 0;
    static constexpr int kEventRemoved = 1;
    static constexpr int kEventMovedToTop = 2;  // its date changed; indexInMemory is where it stood
    static constexpr int kEventChangedInPlace = 3;
    static constexpr int kEventArchivedAdded = 4;
    static constexpr int kEventArchivedRemoved = 5;

    using Registry = ChatObserverRegistry<ChatConversation>;
    using Conversations = std::vector<ChatConversation>;

    ChatConversationsHandler(std::string tenant, ChatUser user);

    // Both lists from the store, newest first: every active conversation, the newest 150 archived ones.
    void restoreConversationsFromDB();
    // Child added, changed and removed on the active list, child added and removed on the archived one, each
    // from the newest held conversation on; nothing when attached.
    void connect();
    // Removes every listener of both nodes and every observer.
    void dispose();

    // Replaces the conversation in its list (the archived one when it is archived) and stores it.
    void updateLocalConversation(const ChatConversation& conversation);
    // Puts a conversation taken out locally back into the active list at its date's place (newest first)
    // and stores it: the way back when the backend refused to archive it.
    void insertLocalConversation(const ChatConversation& conversation);
    // Deletes its store row and takes it out of the active list; answers its former index or -1.
    int removeLocalConversation(const ChatConversation& conversation);
    void insertOrUpdateConversationOnDB(ChatConversation conversation) const;
    void removeConversationOnDB(ChatConversation conversation) const;
    // Out of the archived list, stored as active.
    void unarchiveConversation(ChatConversation conversation);
    // Logs every conversation of the store, newest first, between a header and an end line: a debugging aid.
    static void printAllConversations();

    struct Found {
        ChatConversation conversation;
        int index = 0;
    };
    std::optional<Found> findConversationInMemoryById(const std::string& conversationId) const;

    // ---- the lists ----
    // Replaces a held conversation of that id (logged), always at position 0.
    static void insertConversationInMemory(const ChatConversation& conversation, Conversations& conversations);
    // In place when the dates are equal, else moved to position 0; nothing when none is held.
    static void updateConversationInMemory(const ChatConversation& conversation, Conversations& conversations);
    // The former index, or -1.
    static int removeConversationInMemory(const ChatConversation& conversation, Conversations& conversations);
    void insertConversationInMemory(const ChatConversation& c) { insertConversationInMemory(c, conversations_); }
    void updateConversationInMemory(const ChatConversation& c) { updateConversationInMemory(c, conversations_); }
    int removeConversationInMemory(const ChatConversation& c) { return removeConversationInMemory(c, conversations_); }
    void insertArchivedConversationInMemory(const ChatConversation& c) { insertConversationInMemory(c, archived_); }
    int removeArchivedConversationInMemory(const ChatConversation& c) { return removeConversationInMemory(c, archived_); }

    // Whether the snapshot holds "recipient", "last_message_text", "sender", "timestamp" and "status"; the
    // first one missing is logged.
    static bool isValidConversationSnapshot(const platform::cloud::DataSnapshot& snapshot);

    // ---- observers ----
    Registry::Handle observeEvent(int event, Registry::Callback callback) {
        return observers_.observeEvent(event, std::move(callback));
    }
    void removeObserverWithHandle(Registry::Handle handle) { observers_.removeObserverWithHandle(handle); }
    void removeAllObservers() { observers_.removeAllObservers(); }
    void notifyEvent(int event, const ChatConversation& conversation) { observers_.notifyEvent(event, conversation); }

    const Conversations& conversations() const { return conversations_; }
    const Conversations& archivedConversations() const { return archived_; }
    const std::string& tenant() const { return tenant_; }
    const std::string& me() const { return me_; }
    // The conversation on screen: read as it opens, whichever road opened it, and one arriving for it is
    // written back as read. It is the one the member sees: every conversation screen goes on top of the
    // screens shown as it appears and leaves them as it disappears, so a modal closed over another
    // conversation leaves that one open again.
    const std::optional<std::string>& currentOpenConversationId() const { return currentOpenConversationId_; }
    // Nothing open (the list shows), or that conversation alone.
    void setCurrentOpenConversationId(std::optional<std::string> id);
    // A screen of the conversation shows, over the others: answers what conversationHidden takes.
    uint64_t conversationShown(const std::string& conversationId);
    // That screen shows no more; nothing when it is not among those shown.
    void conversationHidden(uint64_t shown);
    bool connected() const { return addedHandle_ != 0; }

private:
    platform::cloud::DatabaseReference listRef(bool archived) const;
    // A listener calling handle on the handler while it lives.
    platform::cloud::EventCallback calling(void (ChatConversationsHandler::*handle)(const platform::cloud::DataSnapshot&));
    // Keeps the list synced and attaches its removed listener and its added listener from the newest row the
    // cloud delivered on; answers the added listener's handle.
    uint64_t attachList(bool archived, void (ChatConversationsHandler::*added)(const platform::cloud::DataSnapshot&),
                        void (ChatConversationsHandler::*removed)(const platform::cloud::DataSnapshot&),
                        uint64_t& removedHandle);
    // The newest time of a row the cloud delivered to the list, kept on this Device across restarts.
    int64_t listenerStart(bool archived) const;
    std::string listenedUntilKey(bool archived) const;
    void keepListenedUntil(bool archived, int64_t stamp) const;
    void connectConversations();
    void connectArchivedConversations();
    // The conversation of snapshot for me, or nothing when it is invalid (logged).
    std::optional<ChatConversation> validConversation(const platform::cloud::DataSnapshot& snapshot) const;
    void markReadWhenOpen(ChatConversation& conversation) const;
    // The conversation of the screen on top opened (a held unread row read now), or none.
    void openTopShown();
    void conversationAdded(const platform::cloud::DataSnapshot& snapshot);
    void conversationChanged(const platform::cloud::DataSnapshot& snapshot);
    void conversationRemoved(const platform::cloud::DataSnapshot& snapshot);
    void archivedConversationAdded(const platform::cloud::DataSnapshot& snapshot);
    void archivedConversationRemoved(const platform::cloud::DataSnapshot& snapshot);

    std::string tenant_;
    ChatUser user_;
    std::string me_;
    Conversations conversations_;
    Conversations archived_;
    std::optional<std::string> currentOpenConversationId_;
    // The screens showing a conversation, the one on top last: each one's number and conversation.
    std::vector<std::pair<uint64_t, std::string>> shown_;
    uint64_t lastShown_ = 0;
    uint64_t addedHandle_ = 0;
    uint64_t changedHandle_ = 0;
    uint64_t removedHandle_ = 0;
    uint64_t archivedAddedHandle_ = 0;
    uint64_t archivedRemovedHandle_ = 0;
    Registry observers_{0};
};

}  // namespace tandivo::chat
