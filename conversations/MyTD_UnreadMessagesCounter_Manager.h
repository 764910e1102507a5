#pragma once
// The unread counters behind the badges: one counter per conversation the logged user follows ("OPEN"
// row), recounted one conversation at a time on the data layer's events and re-announced as
// MyTD_EVENT_UNREAD_MESSAGE_UPDATED, plus the badges built from them and the post rows. Held by the data
// manager (MyTandivo dataManager unreadMessageManager) and started by the root screen; any thread may call
// it. The counters follow the member: emptied at log-out, rebuilt at the end of each log-in start. The
// start and the badges the roots read are virtual so that screen tests can stand in numbers of their own.
//
// Lock order: the counter list's lock, then the store lock. No event is posted while either is held, so
// the observers (which count synchronously on the posting thread) may take both.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_UnreadMessageCounter.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace tandivo {

struct MyTD_Post;
struct MyTD_Section;

// Posted after a recount (or a post event), with the triggering event's user information unchanged; the
// badge-showing screens re-read the badges.
inline constexpr const char* MyTD_EVENT_UNREAD_MESSAGE_UPDATED = "MyTD_EVENT_UNREAD_MESSAGE_UPDATED";
// A conversation the member now follows; nothing in the data layer posts it yet.
inline constexpr const char* MyTD_EVENT_CONVERSATION_ADDED = "MyTD_EVENT_CONVERSATION_ADDED";

class MyTD_UnreadMessagesCounter_Manager {
public:
    MyTD_UnreadMessagesCounter_Manager() = default;
    virtual ~MyTD_UnreadMessagesCounter_Manager() = default;
    MyTD_UnreadMessagesCounter_Manager(const MyTD_UnreadMessagesCounter_Manager&) = delete;
    MyTD_UnreadMessagesCounter_Manager& operator=(const MyTD_UnreadMessagesCounter_Manager&) = delete;

    // Adds the observers (once per process, however often it is called), then refreshData.
    virtual void initialize();
    // Whether initialize has run: only a started manager is rebuilt by the log-in start.
    bool isInitialized() const;
    // Rebuilds the whole list from the logged user's "OPEN" rows; counts outside the lock, swaps under it.
    void refreshData();
    // Recounts one conversation: an "OPEN" row of a stored conversation gets (or keeps) its counter, any
    // other row status loses it; no row, or a conversation not stored: nothing changes.
    void refreshConversation(const std::string& conversationId);
    // Posts MyTD_EVENT_UNREAD_MESSAGE_UPDATED with that user information. Call with no lock held.
    void sendUpdateNotification(const nlohmann::json& userInfo);
    // Empties the list (log-out).
    void clear();

    // Appends the counter, replacing the conversation's previous one.
    void addConversationCounter(const MyTD_UnreadMessageCounter& counter);
    void removeConversationCounter(const MyTD_UnreadMessageCounter& counter);
    std::optional<MyTD_UnreadMessageCounter> getCounterByConversation(const std::string& conversationId) const;

    // 0 when the conversation has no counter.
    int64_t getUnreadMessages_Conversation(const std::string& conversationId) const;
    virtual int64_t getUnreadMessages_PublicConversations() const;
    virtual int64_t getUnreadMessages_PrivateConversations() const;
    // The number of counters of each kind.
    int64_t getPrivateConversations_WithUnreadMessages() const;
    int64_t getPublicConversations_WithUnreadMessages() const;

    // Badges from the stored posts, computed on demand without the list lock held around the walk.
    int64_t getPostsCreatedByMe_WithUnreadMessages() const;
    int64_t getPostsFavorite_WithUnreadMessages() const;
    // Per post of those sections: 1 when the member has not opened it (no row, or its row says new), else
    // its discussion's unread messages. Read from the posts table's counts by member state and the counters
    // with unread messages, never post by post.
    virtual int64_t getAdminBadge() const;
    virtual int64_t getSponsorBadge() const;
    // The posts of the news page's sections the member has not opened.
    virtual int64_t getNewsBadge() const;
    // News badge + public and private unread messages + pending invitations.
    int64_t getTotalBadge() const;

private:
    // The posts' discussions' unread messages.
    int64_t sumOfDiscussions(const std::vector<MyTD_Post>& posts) const;
    int64_t sectionsBadge(const std::vector<MyTD_Section>& sections, bool withDiscussions) const;
    template <class Pick>
    int64_t sum(Pick&& pick) const;
    // Recounts then re-announces; the observers' one road.
    void recountAndNotify(const nlohmann::json& userInfo);

    mutable platform::RankedMutex _counters_lock{platform::lock_rank::kManager,
                                                 "MyTD_UnreadMessagesCounter_Manager._counters"};
    // Guarded by _counters_lock; by conversation id, as each arrival and each row of the lists looks its
    // conversation's up among every conversation the member follows.
    std::map<std::string, MyTD_UnreadMessageCounter> _counters;
    std::vector<platform::Subscription> observers_;      // guarded by _counters_lock; added once
};

}  // namespace tandivo
