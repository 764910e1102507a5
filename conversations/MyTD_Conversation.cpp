#include "conversations/MyTD_Conversation.h"

#include <utility>

#include "conversations/MyTD_Conversation_Lookups.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

constexpr const char* kOneToOne = "1_V_1";
constexpr MyTD_MessagesPageLimit kMessagesShown = MyTD_MessagesPageLimit::atMost(100);

// Which picture of a profile or of the conversation an icon shows.
using ProfilePicture = void (MyTD_User_Public_Details::*)(MyTD_User_Public_Details::ImageCompletion) const;
using ConversationPicture = void (MyTD_Conversation_Details::*)(MyTD_Conversation_Details::ImageCompletion) const;

// Looks up the peer of a one-to-one conversation and hands its profile on; without a peer, or when the
// profile cannot be read, the failure gets the generic error 0 and found is never called.
template <class Found, class Failure>
void withPeerProfile(const MyTD_Conversation_Users& users, Found found, Failure failure) {
    const auto peer = users.getOtherUserIn1v1Conversation();
    if (!peer) {
        failure(MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    MyTD_Conversation_Lookups::getUserPublic(
        *peer, [found = std::move(found), failure = std::move(failure)](
                   const std::optional<MyTD_User_Public>& profile, const std::optional<platform::Error>& error) {
            if (error || !profile) {
                failure(MyTD_Utils::createGenericErrorWithCode(0));
                return;
            }
            found(*profile);
        });
}

void getIcon(const MyTD_Conversation& conversation, ProfilePicture profilePicture,
             ConversationPicture conversationPicture, MyTD_Conversation::ImageCompletion completion) {
    if (conversation.details.conversation_type != kOneToOne) {
        (conversation.details.*conversationPicture)(std::move(completion));
        return;
    }
    withPeerProfile(
        conversation.users,
        [profilePicture, completion](const MyTD_User_Public& profile) {
            (profile.details.*profilePicture)(completion);
        },
        [completion](const platform::Error& error) {
            if (completion) completion(std::nullopt, error);
        });
}

}  // namespace

std::string MyTD_Conversation::status() const {
    const auto row = MyTD_Conversation_Lookups::getUserLoggedPrivateConversation(details.conversationId);
    return row ? row->status : "ARCHIVED";
}

std::string MyTD_Conversation::status_notification() const {
    const auto row = MyTD_Conversation_Lookups::getUserLoggedPrivateConversation(details.conversationId);
    return row ? row->status_notifications : "DISABLED";
}

bool MyTD_Conversation::isToSynch() const { return MyTD_Conversation_Lookups::isToSynch(details.conversationId); }

void MyTD_Conversation::disableNotification() const {
    MyTandivo::dataManager().userLoggedManager()->disableNotificationForConversation(details.conversationId);
}

void MyTD_Conversation::enableNotification() const {
    MyTandivo::dataManager().userLoggedManager()->enableNotificationForConversation(details.conversationId);
}

std::vector<MyTD_Message> MyTD_Conversation::messages() const {
    const auto table = MyTandivo::dbManager().messagesDBManager();
    if (!table) return {};
    return table->getMessagesForConversation(details.conversationId, kMessagesShown);
}

int64_t MyTD_Conversation::getUnreadMessagesNum() const {
    return MyTD_Conversation_Lookups::getUnreadMessages_Conversation(details.conversationId);
}

bool MyTD_Conversation::isAdmin(const std::string& userId) const {
    if (details.with_admin == "ENABLED") return userId == details.adminId;
    return true;
}

std::string MyTD_Conversation::getNameWithCompletion(NameCompletion completion) const {
    MyTD_Utils::logCurrentMethod("MyTD_Conversation:getNameWithCompletion");
    if (details.conversation_type != kOneToOne) {
        if (completion) completion(details.name, std::nullopt);
        return details.name;
    }
    withPeerProfile(
        users,
        [completion](const MyTD_User_Public& profile) {
            if (completion) completion(profile.details.fullname(), std::nullopt);
        },
        [completion](const platform::Error& error) {
            if (completion) completion(std::nullopt, error);
        });
    return details.name;
}

void MyTD_Conversation::getIconThumbnailWithCompletion(ImageCompletion completion) const {
    MyTD_Utils::logCurrentMethod("MyTD_Conversation:getIconThumbnailWithCompletion");
    getIcon(*this, &MyTD_User_Public_Details::getThumbnailWithCompletion,
            &MyTD_Conversation_Details::getThumbnailWithCompletion, std::move(completion));
}

void MyTD_Conversation::getIconWithCompletion(ImageCompletion completion) const {
    MyTD_Utils::logCurrentMethod("MyTD_Conversation:getIconWithCompletion");
    getIcon(*this, &MyTD_User_Public_Details::getImageWithCompletion,
            &MyTD_Conversation_Details::getImageWithCompletion, std::move(completion));
}

const MyTD_RecordDescriptor<MyTD_Conversation>& MyTD_Conversation::descriptor() {
    using R = MyTD_Conversation;
    static const MyTD_RecordDescriptor<R> described("MyTD_Conversation", MyTD_RecordKind::Holder, {
        record::part("details", &R::details),
        record::part("counters", &R::counters),
        record::part("users", &R::users),
        record::part("last_message", &R::last_message).onlyInDatabase(),
    });
    return described;
}

}  // namespace tandivo
