#pragma once
// The conversations' cloud manager: the info tree of each conversation (conversations/<cid>/info with its
// details, counters and users), the single read of a conversation, the three live listeners of each
// conversation the device has looked up (recorded in _handlers), new conversation ids, and the creation,
// details and member writes. Stores nothing itself: what it reads goes to the conversations manager's save
// operations. Created by the cloud core (MyTandivo networkManager conversationsNetworkManager) and owned by
// a shared_ptr; any thread may call it.
//
// Ids from outside (screens, rows, member lists, snapshots) are checked before they become paths: an id
// that is not one valid key answers the generic error (code 0) and nothing is read, written or attached. A
// delivered record whose own id differs from its path is logged and skipped. Snapshots hop to the
// background global queue, which parses, stores and posts with no lock held; writes answer on the main
// queue, or at once on the calling thread when refused here (offline, bad id).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Conversation.h"
#include "core/MyTD_CloudManager_Base.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

// Posted on the background global queue after what a conversation listener delivered was stored, with
// {MyTD_EVENT_USERINFO_CONVERSATION_ID: the conversation id}.
inline constexpr const char* MyTD_EVENT_CONVERSATION_UPDATED_DETAILS = "MyTD_EVENT_CONVERSATION_UPDATED_DETAILS";
inline constexpr const char* MyTD_EVENT_CONVERSATION_UPDATED_USERS = "MyTD_EVENT_CONVERSATION_UPDATED_USERS";
inline constexpr const char* MyTD_EVENT_CONVERSATION_UPDATED_COUNTERS = "MyTD_EVENT_CONVERSATION_UPDATED_COUNTERS";

class MyTD_Conversations_NetworkManager : public MyTD_CloudManager_Base,
                                          public std::enable_shared_from_this<MyTD_Conversations_NetworkManager> {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using ConversationCompletion = std::function<void(const std::optional<MyTD_Conversation>& conversation,
                                                      const std::optional<platform::Error>& error)>;
    using DetailsCompletion = std::function<void(const std::optional<MyTD_Conversation_Details>& details,
                                                 const std::optional<platform::Error>& error)>;
    using UserCompletion = std::function<void(const std::optional<MyTD_Conversation_User>& user,
                                              const std::optional<platform::Error>& error)>;

    MyTD_Conversations_NetworkManager() = default;

    // Paths: new references under the environment root, or the error of the first id that is no key.
    Reference getConversations() const;                                  // conversations
    Reference getConversation(const std::string& conversationId) const;  // conversations/<cid>/info
    Reference getConversationDetails(const std::string& conversationId) const;
    Reference getConversationCounters(const std::string& conversationId) const;
    Reference getConversationUsers(const std::string& conversationId) const;
    Reference getConversationUser(const std::string& conversationId, const std::string& userId) const;

    // Reads the info node once; answered once on the background global queue: (the conversation as stored
    // after the read, none); (none, generic error 0) when the node is absent, its id is not the path's or
    // the conversation id is no key; (none, the database's error) when the read is refused.
    void checkConversation(const std::string& conversationId, ConversationCompletion completion);

    // Attaches the details value listener, the members child-changed and child-added listeners (the latter
    // from the newest stored "timestamp_status_update" + 1, 1 when nothing is stored) and the counters read
    // and child-changed listener, each unless recorded. Every delivery is stored through the conversations
    // manager, then its event is posted.
    void synchConversation(const std::string& conversationId);
    // Detaches the three references' listeners.
    void desynchConversation(const std::string& conversationId);

    // A new generated child key under "conversations" (nothing is written).
    std::string createConversationID();

    // Writes, each a merge into its node in its mode. Answer: (what was passed, none) on the main queue;
    // (none, the database's error); offline or with an id that is no key, (none, generic error 0) at once and
    // nothing is written. Completions may be empty.
    // A record without conversation id gets a generated one first, set on the caller's record. The new
    // conversation's info node goes with the alongside values (keyed by their paths below the environment
    // root) in one update, so the rules accept or refuse them all together.
    void createConversation(MyTD_Conversation& conversation, const nlohmann::json& alongside,
                            ConversationCompletion completion);
    void createConversation(MyTD_Conversation& conversation, ConversationCompletion completion) {
        createConversation(conversation, nlohmann::json::object(), std::move(completion));
    }
    void updateConversationDetails(const MyTD_Conversation_Details& details, DetailsCompletion completion);
    void inviteUser(const MyTD_Conversation_User& user, const std::string& conversationId, UserCompletion completion);
    void joinUser(const MyTD_Conversation_User& user, const std::string& conversationId, UserCompletion completion);
    void updateUser(const MyTD_Conversation_User& user, const std::string& conversationId, UserCompletion completion);
    // Stamps the member's typing time with the server's; the only key sent. A failure is logged.
    void updateWritingFlagForUser(const std::string& userId, const std::string& conversationId);

private:
    void synchConversationDetails(const std::string& conversationId);
    void synchConversationUsers(const std::string& conversationId);
    void synchConversationCounters(const std::string& conversationId);
    // Stores the changed counter into the stored counters (empty ones when the conversation is not stored).
    void mergeCounter(const std::string& conversationId, const std::string& key, const nlohmann::json& value);
    void writeUser(const char* label, const MyTD_Conversation_User& user, const std::string& conversationId,
                   std::string_view mode, UserCompletion completion);

    // Held while the listeners of one conversation are attached or detached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Conversations_NetworkManager._synchObject"};
    // Held around the read-modify-write of one changed counter.
    platform::RankedMutex conversationCounterSynch{platform::lock_rank::kManager,
                                                   "MyTD_Conversations_NetworkManager.conversationCounterSynch"};
};

}  // namespace tandivo
