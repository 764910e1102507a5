#pragma once
// The conversations domain: the followed conversations' start after log-in (push topics, then lookups that
// start message sync), the followed test, the store-first lookup, the chat list, the one-to-one lookup,
// the push switches, membership (invite, join, leave, the temporary follow of a public discussion, the
// administrator, the details and the typing mark; MyTD_Conversations_Manager_Membership.cpp), creation
// (groups, one-to-one, a post's discussion; MyTD_Conversations_Manager_Creation.cpp), the save operations
// the conversation listeners store through (with the picture's media record), and the log-out. What is
// followed is read from the logged user's rows at every call; the only state kept is the one-to-one
// creations under way. Held by the data manager (MyTandivo dataManager conversationsManager); any thread
// may call it. Its one lock guards those creations and is never held while it calls out.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_ManagerHelpers.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_Conversations_DBManager;
class MyTD_Conversations_NetworkManager;
class MyTD_Messages_Manager;
class MyTD_User_Logged_Manager;
struct MyTD_Post;
struct MyTD_User_Private_Conversation;

class MyTD_Conversations_Manager {
public:
    using ConversationCompletion = std::function<void(const std::optional<MyTD_Conversation>& conversation,
                                                      const std::optional<platform::Error>& error)>;
    using DetailsCompletion = std::function<void(const std::optional<MyTD_Conversation_Details>& details,
                                                 const std::optional<platform::Error>& error)>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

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
    // That one conversation as getAllPrivateConversations would list it, or none: one row and one look-up,
    // for a list that follows one conversation's change without reading them all.
    std::optional<MyTD_Conversation> getPrivateConversation(const std::string& conversationId);
    // The stored one-to-one conversation of the logged user with userId, newest last message first; never
    // one with the logged user as the peer. Read through the pair's index: the other conversations stored
    // are never read.
    std::optional<MyTD_Conversation> getConversationWithUser(const std::string& userId);

    // Subscribe or unsubscribe the conversation's push topic (its id); an id that is no key does nothing.
    void enablePushForConversation(const std::string& conversationId);
    void disablePushForConversation(const std::string& conversationId);

    // Membership -------------------------------------------------------------------------------------------
    // Completions may be empty and run exactly once; their error is the generic error 0 unless said otherwise.
    // Ids are checked first: one that is no key answers the generic error and nothing is written.

    // inviteUser for each id in order, then (none) at once, before any of their writes answers.
    void inviteUsers(const std::vector<std::string>& userIds, const MyTD_Conversation& conversation,
                     Completion completion);
    // An "ACTIVE" member: (none), nothing written. Otherwise the member (new, or the record's) becomes
    // "PENDING", is stored alone and written in invitation form; once that write succeeded, an invitation
    // goes to the user's mailbox and its write's error (or none) is answered. A refused member write: the
    // generic error, no invitation (the member stays "PENDING" locally).
    void inviteUser(const std::string& userId, const MyTD_Conversation& conversation, Completion completion);
    // Looks the conversation up; none found: the generic error, nothing written. Then the logged user's row
    // "OPEN"/"ENABLED" (joined now; invited now for a public group, else timestampInvited) is stored and
    // written; a refused row write: the generic error and nothing more (the row stays "OPEN" locally). Then,
    // when convUserUpdate and not public, the own member entry "ACTIVE" in acceptance form (no entry in the
    // record: the generic error); message sync; the "joined" message unless public; the topic; (none).
    void joinConversation(const std::string& conversationId, int64_t timestampInvited, bool convUserUpdate,
                          Completion completion);
    // Needs the logged user's row and the stored conversation (else the generic error, nothing written).
    // The row becomes "LEFT" (stored, written; refused: the generic error). Unless public: the own member
    // entry must be in the record (else the generic error); the "left" message is sent, and once it answered
    // the entry is written "LEFT" (a member who left may no longer write). Then the listeners are detached,
    // message sync stopped, the topic unsubscribed; unless public the conversation is looked up again so its
    // listeners stay until log-out; (none).
    void leaveConversation(const std::string& conversationId, Completion completion);
    // Nothing: a member is never removed by another.
    void kickUser(const std::string& userId, const MyTD_Conversation& conversation);
    // Follows a public group's messages without joining: looks it up (no public group: the generic error,
    // nothing written); the row (stored, or new with joined and invited now) becomes "LEFT"/"DISABLED" and is
    // stored and written; then, whatever that write answered, message sync and (none). No entry, no topic.
    void joinTempPublicConversation(const std::string& conversationId, Completion completion);
    // Ends it: needs the row (else the generic error); it becomes "LEFT" and is written (refused: the
    // generic error); then listeners detached, sync stopped, topic unsubscribed, (none).
    void leaveTempPublicConversation(const std::string& conversationId, Completion completion);
    // The stored conversation's details with adminId = userId through updateConversation; answers the
    // conversation as stored after the write, or (none, generic error). Not stored: (none, generic error).
    void changeAdminOfConversation(const std::string& conversationId, const std::string& userId,
                                   ConversationCompletion completion);
    // With both picture and thumbnail: uploaded first to the conversation's picture paths and the details
    // take the two addresses; a failed upload keeps the details' addresses. The details are stored, then
    // written as below; the answer is the write's, or (the written details, the upload's error) when only
    // the upload failed. Without both: updateConversation at once.
    void updateConversation(const MyTD_Conversation_Details& details, std::optional<platform::Bytes> image,
                            std::optional<platform::Bytes> thumbnail, DetailsCompletion completion);
    // Writes the details in update form (server update time); stored once written. Answers (details, none)
    // or (none, the write's error).
    void updateConversation(const MyTD_Conversation_Details& details, DetailsCompletion completion);
    // The member's typing mark; nothing is answered.
    void updateWritingFlagForUser(const std::string& userId, const std::string& conversationId);

    // Creation ----------------------------------------------------------------------------------------------
    // Each asks the video session service for the new conversation's session id first; any failure there
    // ends it before anything is written. Then the info node (the creator alone, "ACTIVE"), the stored
    // record (newest by its local creation time), the first "SYSTEM" message, and, not waited for, the
    // creator's join and the invitations. Answer: (the record, none), or (none, generic error 0) when the
    // session id, the info write or the first message failed (what was done before stays). Completions may be
    // empty.

    // A private group of the logged user with that name, inviting userIds; with picture and thumbnail both
    // given, the picture is uploaded first (a failed upload: the group is made without it). The uploaded
    // files are deleted again when the creation writes nothing, or when only part of the picture came up.
    void createNewConversationWithName(const std::string& name, const std::vector<std::string>& userIds,
                                       std::optional<platform::Bytes> image, std::optional<platform::Bytes> thumbnail,
                                       ConversationCompletion completion);
    // The given record, with the picture as above (a generated id first when it has none).
    void createNewConversation(MyTD_Conversation conversation, const std::vector<std::string>& userIds,
                               std::optional<platform::Bytes> image, std::optional<platform::Bytes> thumbnail,
                               ConversationCompletion completion);
    // The stored one-to-one conversation with userId, answered at once with nothing written; otherwise a
    // new one inviting userId. A call for a peer whose creation is under way gets that creation's answer.
    void createOrOpenConversationWithUserId(const std::string& userId, ConversationCompletion completion);
    // The post's public discussion: named after its title, carrying its id, nobody invited. The post,
    // naming the discussion, is written in the same update as the discussion's info node, so the rules
    // accept or refuse both together and a refused post leaves no discussion behind. Answer: (the record,
    // none); (none, generic error 0) when nothing was written; (the record, generic error 0) when the post
    // and its discussion were written but the first message failed.
    void createConversationForPost(const MyTD_Post& post, ConversationCompletion completion);
    // The common creation of the given record, inviting userIds unless it is a public group.
    void createNewConversation(MyTD_Conversation conversation, const std::vector<std::string>& userIds,
                               ConversationCompletion completion);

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

private:
    // The method trace of every file of the class.
    static constexpr MyTD_MethodLog log{"MyTD_Conversations_Manager:"};

    // The neighbours every operation works through.
    static MyTD_Conversations_DBManager& table();
    static MyTD_Conversations_NetworkManager& cloud();
    static MyTD_User_Logged_Manager& logged();
    static MyTD_Messages_Manager& messages();
    // This Device's manager, for continuations that run after the call returned.
    static MyTD_Conversations_Manager& conversations();
    // Stops following the conversation on this Device: listeners, message sync, push topic.
    static void unfollow(const std::string& conversationId);
    // The row's conversation when the chat list shows it (an "OPEN" row of no public group, stored and
    // available), looked up as getConversation does.
    std::optional<MyTD_Conversation> listedPrivate(const MyTD_User_Private_Conversation& row);
    // A new record of the logged user's of that type, administered by them as withAdmin says.
    static MyTD_Conversation newConversation(const std::string& type, const std::string& withAdmin);
    // The common creation, its info node written with the alongside values (keyed by their paths below the
    // environment root) in one update. Answer: (the record, none) once created; (none, generic error 0)
    // when nothing was written; (the record, generic error 0) when the first message failed after the
    // write.
    void create(MyTD_Conversation conversation, const std::vector<std::string>& userIds, nlohmann::json alongside,
                ConversationCompletion answer);
    // Gives the waiting callers of a one-to-one creation with userId its answer.
    void answerOneToOne(const std::string& userId, const std::optional<MyTD_Conversation>& conversation,
                        const std::optional<platform::Error>& error);

    // The callers of each one-to-one creation under way, by peer id.
    platform::RankedMutex _oneToOneSynch{platform::lock_rank::kManager, "MyTD_Conversations_Manager._oneToOneSynch"};
    std::map<std::string, std::vector<ConversationCompletion>> _oneToOneCreations;

    // Whether an id from a row or a screen is one valid key (logged when not), before it becomes a path or
    // a push topic.
    static bool isValidId(const std::string& id, const char* method);
};

}  // namespace tandivo
