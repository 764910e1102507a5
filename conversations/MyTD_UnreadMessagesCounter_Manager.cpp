#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Section.h"
#include "posts/MyTD_Sections_Manager.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Post.h"
#include "users/MyTD_Users_NetworkManager.h"

namespace tandivo {
namespace {

constexpr MyTD_MethodLog log{"MyTD_UnreadMessagesCounter_Manager:"};

bool isPrivateType(const std::string& type) { return type == "1_V_1" || type == "PRIVATE_GROUP"; }

int64_t countUnread(const MyTD_UnreadMessageCounter& counter) {
    return MyTandivo::dbManager().messagesDBManager()->getUnreadMessagesNum(counter.conversationId,
                                                                            counter.lastTimestampRead);
}

std::string conversationIdOf(const nlohmann::json& userInfo) {
    const auto found = userInfo.is_object() ? userInfo.find(MyTD_EVENT_USERINFO_CONVERSATION_ID) : userInfo.end();
    return found != userInfo.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

void MyTD_UnreadMessagesCounter_Manager::initialize() {
    log("initialize");
    {
        std::lock_guard lock(_counters_lock);
        if (observers_.empty()) {
            auto& center = platform::NotificationCenter::current();
            for (const char* name : {MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS, MyTD_EVENT_MESSAGE_ADDED,
                                     MyTD_EVENT_CONVERSATION_ADDED}) {
                observers_.push_back(center.addObserver(
                    name, [this](const platform::Notification& note) { recountAndNotify(note.userInfo); }));
            }
            for (const char* name : {MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS, MyTD_EVENT_POST_ADDED}) {
                observers_.push_back(center.addObserver(
                    name, [this](const platform::Notification& note) { sendUpdateNotification(note.userInfo); }));
            }
            // Counters follow the member on the Device: the next one must not see these counts.
            observers_.push_back(
                center.addObserver(MyTD_EVENT_LOGGED_OUT, [this](const platform::Notification&) { clear(); }));
        }
    }
    refreshData();
}

bool MyTD_UnreadMessagesCounter_Manager::isInitialized() const {
    std::lock_guard lock(_counters_lock);
    return !observers_.empty();
}

void MyTD_UnreadMessagesCounter_Manager::recountAndNotify(const nlohmann::json& userInfo) {
    refreshConversation(conversationIdOf(userInfo));
    sendUpdateNotification(userInfo);
}

void MyTD_UnreadMessagesCounter_Manager::refreshData() {
    log("refreshData");
    std::map<std::string, MyTD_UnreadMessageCounter> rebuilt;
    if (const auto logged = MyTandivo::dataManager().userLoggedManager()) {
        for (const MyTD_User_Private_Conversation& row : logged->getUserLoggedPrivateConversations().elements) {
            if (row.status != "OPEN") continue;
            MyTD_UnreadMessageCounter counter{.conversationId = row.conversationId,
                                              .conversation_type = row.conversation_type,
                                              .lastTimestampRead = row.last_message_read_timestamp};
            counter.unreadMessages = countUnread(counter);
            rebuilt.insert_or_assign(row.conversationId, std::move(counter));
        }
    }
    std::lock_guard lock(_counters_lock);
    _counters = std::move(rebuilt);
}

void MyTD_UnreadMessagesCounter_Manager::refreshConversation(const std::string& conversationId) {
    log("refreshConversation");
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    if (conversationId.empty() || !logged) return;
    std::lock_guard lock(_counters_lock);
    const auto row = logged->getUserLoggedPrivateConversation(conversationId);
    if (!row) return;
    auto found = _counters.find(conversationId);
    if (row->status != "OPEN") {
        if (found != _counters.end()) _counters.erase(found);
        return;
    }
    const auto conversation = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
    if (!conversation) return;
    if (found == _counters.end()) {
        found = _counters.emplace(conversationId, MyTD_UnreadMessageCounter{
                                                      .conversationId = conversationId,
                                                      .conversation_type = conversation->details.conversation_type})
                    .first;
    }
    MyTD_UnreadMessageCounter& counter = found->second;
    counter.lastTimestampRead =
        row->last_message_read_timestamp != 0 ? row->last_message_read_timestamp : row->timestamp_joined;
    counter.unreadMessages = countUnread(counter);
}

void MyTD_UnreadMessagesCounter_Manager::sendUpdateNotification(const nlohmann::json& userInfo) {
    platform::NotificationCenter::current().post(MyTD_EVENT_UNREAD_MESSAGE_UPDATED, userInfo);
}

void MyTD_UnreadMessagesCounter_Manager::clear() {
    log("clear");
    std::lock_guard lock(_counters_lock);
    _counters.clear();
}

void MyTD_UnreadMessagesCounter_Manager::addConversationCounter(const MyTD_UnreadMessageCounter& counter) {
    std::lock_guard lock(_counters_lock);
    // One counter per conversation, or the sums would count it twice.
    _counters.insert_or_assign(counter.conversationId, counter);
}

void MyTD_UnreadMessagesCounter_Manager::removeConversationCounter(const MyTD_UnreadMessageCounter& counter) {
    std::lock_guard lock(_counters_lock);
    if (const auto found = _counters.find(counter.conversationId); found != _counters.end() && found->second == counter) {
        _counters.erase(found);
    }
}

std::optional<MyTD_UnreadMessageCounter> MyTD_UnreadMessagesCounter_Manager::getCounterByConversation(
    const std::string& conversationId) const {
    std::lock_guard lock(_counters_lock);
    const auto found = _counters.find(conversationId);
    if (found == _counters.end()) return std::nullopt;
    return found->second;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getUnreadMessages_Conversation(const std::string& conversationId) const {
    const auto counter = getCounterByConversation(conversationId);
    return counter ? counter->unreadMessages : 0;
}

template <class Pick>
int64_t MyTD_UnreadMessagesCounter_Manager::sum(Pick&& pick) const {
    std::lock_guard lock(_counters_lock);
    int64_t total = 0;
    for (const auto& [conversationId, counter] : _counters) total += pick(counter);
    return total;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getUnreadMessages_PublicConversations() const {
    return sum([](const auto& c) { return c.conversation_type == "PUBLIC_GROUP" ? c.unreadMessages : 0; });
}

int64_t MyTD_UnreadMessagesCounter_Manager::getUnreadMessages_PrivateConversations() const {
    return sum([](const auto& c) { return isPrivateType(c.conversation_type) ? c.unreadMessages : 0; });
}

int64_t MyTD_UnreadMessagesCounter_Manager::getPrivateConversations_WithUnreadMessages() const {
    return sum([](const auto& c) { return isPrivateType(c.conversation_type) ? 1 : 0; });
}

int64_t MyTD_UnreadMessagesCounter_Manager::getPublicConversations_WithUnreadMessages() const {
    return sum([](const auto& c) { return c.conversation_type == "PUBLIC_GROUP" ? 1 : 0; });
}

// Badges built on posts ---------------------------------------------------------------------------------------

int64_t MyTD_UnreadMessagesCounter_Manager::sumOfDiscussions(const std::vector<MyTD_Post>& posts) const {
    int64_t total = 0;
    for (const MyTD_Post& post : posts) total += getUnreadMessages_Conversation(post.details.conversationId);
    return total;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getPostsCreatedByMe_WithUnreadMessages() const {
    const auto posts = MyTandivo::dataManager().postsManager();
    return posts ? sumOfDiscussions(posts->getAllMyPosts()) : 0;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getPostsFavorite_WithUnreadMessages() const {
    const auto posts = MyTandivo::dataManager().postsManager();
    return posts ? sumOfDiscussions(posts->getAllPostsFavorite()) : 0;
}

int64_t MyTD_UnreadMessagesCounter_Manager::sectionsBadge(const std::vector<MyTD_Section>& sections,
                                                          bool withDiscussions) const {
    const auto table = MyTandivo::dbManager().postsDBManager();
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    if (!table || !logged) return 0;
    const int64_t now = MyTD_Utils::getCurrentTimestampNumber();
    const auto isNew = [&](const MyTD_Post& post) {
        return MyTD_User_Private_Post::isNewAt(post.details.timestamp_creation, now);
    };
    std::set<std::string> sectionIds;
    for (const MyTD_Section& section : sections) sectionIds.insert(section.details.sectionId);
    // The posts counted 1, read by the store's count of each kind: those the member has no row of, and those
    // not opened yet new, created within the window around now (a whole second wider, as the rule goes by
    // whole seconds).
    int64_t total = 0;
    for (const std::string& sectionId : sectionIds) {
        total += table->countPostsWithoutMemberRow(sectionId);
        for (const MyTD_Post& post : table->getUnopenedPostsCreatedBetween(
                 sectionId, now - MyTD_User_Private_Post::kNewPostWindowMs,
                 now + MyTD_User_Private_Post::kNewPostWindowMs + 1000)) {
            if (isNew(post)) ++total;
        }
    }
    if (!withDiscussions) return total;
    // Every other post adds its discussion's unread messages: only a conversation with some has a post to find.
    std::vector<MyTD_UnreadMessageCounter> unread;
    {
        std::lock_guard lock(_counters_lock);
        for (const auto& [conversationId, counter] : _counters) {
            if (counter.unreadMessages > 0) unread.push_back(counter);
        }
    }
    for (const MyTD_UnreadMessageCounter& counter : unread) {
        for (const MyTD_Post& post : table->getShownPostsOfConversation(counter.conversationId)) {
            if (!sectionIds.contains(post.details.sectionId)) continue;
            const auto row = logged->getUserLoggedPrivatePost(post.details.postId);
            if (row && (row->isOpened() || !isNew(post))) total += counter.unreadMessages;
        }
    }
    return total;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getAdminBadge() const {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    return sections ? sectionsBadge(sections->getAllSectionsTypeAdmin(), true) : 0;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getSponsorBadge() const {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    return sections ? sectionsBadge(sections->getAllSectionsTypeSponsor(), true) : 0;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getNewsBadge() const {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    return sections ? sectionsBadge(sections->getAllSectionsForNewsPage(), false) : 0;
}

int64_t MyTD_UnreadMessagesCounter_Manager::getTotalBadge() const {
    const auto invitations = MyTandivo::dataManager().invitationsManager();
    const int64_t pending = invitations ? static_cast<int64_t>(invitations->getAllPendingInvitations().size()) : 0;
    return getNewsBadge() + getUnreadMessages_PublicConversations() + getUnreadMessages_PrivateConversations() +
           pending;
}

}  // namespace tandivo
