#pragma once
// The conversations domain: the followed conversations' start after log-in (push topics, then lookups that
// start message sync), the followed test, the store-first lookup, the chat list, the one-to-one lookup,
// the push switches, the save operations the conversation listeners store through (with the picture's
// media record), and the log-out. Holds no state: what is followed is read from the logged user's rows at
// every call. Held by the data manager (MyTandivo dataManager conversationsManager); any thread may call
// it. It has no lock of its own: the tables and the cloud manager guard what they hold.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversation.h"
#include "platform/foundation/error.h"

namespace tandivo {

class MyTD_Conversations_Manager {
public:
    using ConversationCompletion = std::function<void(const std::optional<MyTD_Conversation>& conversation,
                                                      const std::optional<platform::Error>& error)>;

    MyTD_Conversations_Manager() = default;
    MyTD_Conversations_Manager(const MyTD_Conversations_Manager&) = delete;
    MyTD_Conversations_Manager& operator=(const MyTD_Conversations_Manager&) = delete;

    // Over the "OPEN" rows, newest read first: every topic is set by the row's notification setting
    // ("ENABLED" subscribes, "DISABLED" unsubscribes, anything else leaves it), then each conversation is
    // looked up and its message sync started, unless its cloud read was refused.
    void initializeConversations();
    // Over the "OPEN" rows: unsubscribes each topic and stops its message sync. The listeners go with the
    // log-out sweep of the cloud core.
    void logout();

    // The logged user has a row for the conversation and it is "OPEN".
    bool isToSynch(const std::string& conversationId);

    // Store first. Stored: the completion runs before the call returns with (the record, none), the three
    // listeners are attached and the record is answered. Not stored: none is answered, the info node is
    // read once and stored, and the completion gets (the record, none), or (none, generic error 0) for an
    // absent node (listeners attached all the same so it arrives by itself), or (none, the database's
    // error) for a refused read (nothing attached). An id that is no key: (none, generic error 0), nothing
    // attached. The completion may be empty.
    std::optional<MyTD_Conversation> getConversation(const std::string& conversationId,
                                                     ConversationCompletion completion);
    // The stored, available conversations of the "OPEN" rows that are no public group, in row order;
    // looks each up, so one not stored yet is read and comes in a later answer.
    std::vector<MyTD_Conversation> getAllPrivateConversations();
    // The stored one-to-one conversation of the logged user with userId, newest last message first; never
    // one with the logged user as the peer.
    std::optional<MyTD_Conversation> getConversationWithUser(const std::string& userId);

    // Subscribe or unsubscribe the conversation's push topic (its id); an id that is no key does nothing.
    void enablePushForConversation(const std::string& conversationId);
    void disablePushForConversation(const std::string& conversationId);

    // What the listeners store. Each answers what is stored; no event is posted here.
    // The details, counters and members are replaced; the stored last-message summary stays.
    MyTD_Conversation saveConversation(const MyTD_Conversation& conversation);
    MyTD_Conversation_Details saveConversationDetails(const MyTD_Conversation_Details& details);
    MyTD_Conversation_Counters saveConversationCounters(const MyTD_Conversation_Counters& counters,
                                                        const std::string& conversationId);
    std::optional<MyTD_Conversation_User> saveConversationUser(const MyTD_Conversation_User& user,
                                                               const std::string& conversationId);
    // The conversation picture's media record follows the details: a changed address marks that cached
    // side not valid (fetched again on demand); a new record starts with both not valid.
    void checkMedia(const MyTD_Conversation_Details& details);
};

}  // namespace tandivo
