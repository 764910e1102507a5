// The receive side of the messages domain: listener control, saving, receipts, reading, pages and queries.
#include "conversations/MyTD_Messages_Manager.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "conversations/MyTD_Conversation_LastMessage.h"
#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "conversations/MyTD_MessagesPageBound.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

// Below this many stored older messages the older page also asks the cloud.
constexpr size_t kStoredPageEnough = 5;

MyTD_Messages_NetworkManager& cloud() { return *MyTandivo::networkManager().messagesNetworkManager(); }
MyTD_Messages_DBManager& table() { return *MyTandivo::dbManager().messagesDBManager(); }

// Hands a page to its completion on the main queue of the Device that asked, as a task of its own: a
// screen may rely on the page never arriving inside the call that asked for it, whatever the page's source.
class PageAnswer {
public:
    explicit PageAnswer(MyTD_Messages_Manager::PageCompletion completion)
        : completion_(std::move(completion)), device_(platform::Device::current().weak_from_this()) {}

    void operator()(std::vector<MyTD_Message> page) {
        const auto device = device_.lock();
        if (!completion_ || !device) return;
        device->mainQueue().async(
            [completion = std::move(completion_), page = std::move(page)]() mutable { completion(std::move(page)); });
    }

private:
    MyTD_Messages_Manager::PageCompletion completion_;
    std::weak_ptr<platform::Device> device_;
};

std::vector<MyTD_Message> olderStored(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                                      MyTD_MessagesPageLimit limit) {
    if (limit.isNone()) return {};
    const auto bound = MyTD_MessagesPageBound::olderThan(shown);
    return table().getPreviousMessagesForConversation(conversationId, bound.timestamp, limit,
                                                      bound.shownIds);
}

std::vector<MyTD_Message> newerStored(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                                      MyTD_MessagesPageLimit limit) {
    if (limit.isNone()) return {};
    const auto bound = MyTD_MessagesPageBound::newerThan(shown);
    return table().getNextMessagesForConversation(conversationId, bound.timestamp, limit,
                                                  bound.shownIds);
}

// The cloud's older page (in key order) after the stored one, newest first as the whole page is; it is all
// older than the stored part, which ends where the cloud's page begins.
void appendNewestFirst(std::vector<MyTD_Message>& page, const std::vector<MyTD_Message>& older) {
    const auto start = page.insert(page.end(), older.rbegin(), older.rend());
    std::stable_sort(start, page.end(), [](const MyTD_Message& left, const MyTD_Message& right) {
        return left.details.timestamp_creation > right.details.timestamp_creation;
    });
}


bool hasReceipts(const MyTD_Message& message) {
    const std::string& type = message.details.conversation_type;
    return type == "1_V_1" || type == "PRIVATE_GROUP";
}

// The order a member's own entry only ever climbs.
int receiptRank(const std::string& status) {
    if (status == "READ") return 2;
    if (status == "RECEIVED") return 1;
    return 0;
}

// Whether another member's delivered message counts as read by the logged user.
bool countsAsRead(const MyTD_Message& message, const std::string& userId) {
    if (message.status == "READ") return true;
    const MyTD_Message_Recipient* own = message.recipients.getUserById(userId);
    if (own && receiptRank(own->status) >= receiptRank("READ")) return true;
    const auto row =
        MyTandivo::dataManager().userLoggedManager()->getUserLoggedPrivateConversation(message.details.conversationId);
    if (!row) return false;
    return message.details.timestamp_creation < row->last_message_read_timestamp ||
           (!row->last_message_readId.empty() && row->last_message_readId == message.details.messageId);
}

}  // namespace

// Listener control ------------------------------------------------------------------------------------------

void MyTD_Messages_Manager::synchMessagesForConversation(const std::string& conversationId) {
    log("synchMessagesForConversation");
    cloud().synchConversation(conversationId);
}

void MyTD_Messages_Manager::stopSynchMessagesForConversation(const std::string& conversationId) {
    log("stopSynchMessagesForConversation");
    cloud().removeSynchConversation(conversationId);
    cloud().removeAllHandlersOnMessages(true);
}

void MyTD_Messages_Manager::synchMessageRecipients(const MyTD_Message& message) {
    log("synchMessageRecipients");
    if (message.isReadByAll() || message.details.conversation_type == "PUBLIC_GROUP") return;
    cloud().synchMessageRecipients(message);
}

void MyTD_Messages_Manager::stopSynchMessageRecipients(const MyTD_Message& message) {
    log("stopSynchMessageRecipients");
    cloud().removeSynchForMessageRecipients(message);
}

void MyTD_Messages_Manager::stopSynchAllMessageRecipients() {
    log("stopSynchAllMessageRecipients");
    cloud().removeAllHandlersOnMessages(true);
}

// What the listeners deliver ---------------------------------------------------------------------------------

MyTD_Message MyTD_Messages_Manager::saveMessage(const MyTD_Message& message) {
    log("saveMessage");
    const MyTD_Message merged = table().insertUpdateMessage(message);
    checkMedia(message);
    receiveMessage(message.details.messageId);
    // The merged record of a new row says "SENDING" whatever the row got; a screen must see the status the
    // receipts left, or it would never mark the message read.
    return table().getMessageById(message.details.messageId).value_or(merged);
}

std::optional<MyTD_Message_Recipient> MyTD_Messages_Manager::saveMessageRecipient(
    const MyTD_Message_Recipient& recipient, const std::string& messageId) {
    log("saveMessageRecipient");
    auto stored = table().insertUpdateMessageRecipient(recipient, messageId);
    receiveRecipient(messageId);
    return stored;
}

void MyTD_Messages_Manager::receiveMessage(const std::string& messageId) {
    log("receiveMessage");
    auto message = table().getMessageById(messageId);
    if (!message) return;
    MyTD_Conversation_LastMessage lastMessage;
    if (lastMessage.setLastMessage(*message)) {
        MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversationLastMessage(
            lastMessage, message->details.conversationId);
    }
    if (message->details.message_type == "SYSTEM" || !hasReceipts(*message)) return;

    const std::string userId = loggedUserId().value_or("");
    if (!userId.empty() && message->details.senderId == userId) {
        table().insertUpdateMessageWithNewStatus(messageId, "SENT");
        MyTD_Utils::logCurrentMethod("receiveMessage_pre:" + messageId);
        uploadStatusMessageSent(*message, [messageId](const std::optional<platform::Error>&) {
            MyTD_Utils::logCurrentMethod("receiveMessage_post:" + messageId);
        });
        MyTandivo::dataManager().userLoggedManager()->updateLastMessageRead(*message);
        return;
    }
    if (countsAsRead(*message, userId)) {
        if (message->status != "READ") table().insertUpdateMessageWithNewStatus(messageId, "READ");
        cloud().uploadStatusMessageRead(*message, nullptr);
    } else {
        cloud().uploadStatusMessageReceived(*message, nullptr);
    }
}

void MyTD_Messages_Manager::receiveRecipient(const std::string& messageId) {
    log("receiveRecipient");
    const auto message = table().getMessageById(messageId);
    if (message && message->isReadByAll()) stopSynchMessageRecipients(*message);
}

void MyTD_Messages_Manager::readMessage(const std::string& messageId) {
    log("readMessage");
    const auto message = table().getMessageById(messageId);
    if (!message) return;
    if (hasReceipts(*message) && !message->isSentByMe()) cloud().uploadStatusMessageRead(*message, nullptr);
    if (message->status != "READ") table().insertUpdateMessageWithNewStatus(messageId, "READ");
    MyTandivo::dataManager().userLoggedManager()->updateLastMessageRead(*message);
    // The badge drops at once: the read pointer's echo may never come (an older message, offline).
    if (const auto counters = MyTandivo::dataManager().unreadMessageManager()) {
        const std::string& conversationId = message->details.conversationId;
        counters->refreshConversation(conversationId);
        counters->sendUpdateNotification(
            {{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}, {MyTD_EVENT_USERINFO_MESSAGE_ID, messageId}});
    }
}

void MyTD_Messages_Manager::checkMedia(const MyTD_Message& message) {
    log("checkMedia");
    MyTD_Media_DBManager& mediaTable = *MyTandivo::dbManager().mediaDBManager();
    const std::string mediaId = MyTD_Media_Manager::getMessage_MediaId(message.details.messageId);
    // The read and the write under one hold of the store lock, so bytes a download stores meanwhile are
    // not written over by this copy.
    const std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_Media media;
    if (auto stored = mediaTable.getMediaById(mediaId)) {
        media = std::move(*stored);
        if (media.data_url != message.media.file_url) media.setDataNotValid();
        if (media.thumbnail_url != message.media.thumbnail_url) media.setThumbnailNotValid();
    } else {
        media.mediaId = mediaId;
        media.setDataNotValid();
        media.setThumbnailNotValid();
    }
    media.media_type = message.media.file_type;
    media.thumbnail_url = message.media.thumbnail_url;
    media.data_url = message.media.file_url;
    media.timestamp_update = message.media.timestamp_update;
    mediaTable.insertUpdateMedia(media);
}

// Status uploads ---------------------------------------------------------------------------------------------

void MyTD_Messages_Manager::uploadStatus(MyTD_Message message, const char* status, Completion completion) {
    message.status = status;
    table().insertUpdateMessageWithNewStatus(message.details.messageId, status);
    const auto answer = [completion = std::move(completion)](const std::optional<platform::Error>& error) {
        if (completion) completion(error);
    };
    if (message.status == "SENT") return cloud().uploadStatusMessageSent(message, answer);
    if (message.status == "RECEIVED") return cloud().uploadStatusMessageReceived(message, answer);
    cloud().uploadStatusMessageRead(message, answer);
}

void MyTD_Messages_Manager::uploadStatusMessageSent(MyTD_Message message, Completion completion) {
    log("uploadStatusMessageSent");
    uploadStatus(std::move(message), "SENT", std::move(completion));
}

void MyTD_Messages_Manager::uploadStatusMessageReceived(MyTD_Message message, Completion completion) {
    log("uploadStatusMessageReceived");
    uploadStatus(std::move(message), "RECEIVED", std::move(completion));
}

void MyTD_Messages_Manager::uploadStatusMessageRead(MyTD_Message message, Completion completion) {
    log("uploadStatusMessageRead");
    uploadStatus(std::move(message), "READ", std::move(completion));
}

// Pages and queries ------------------------------------------------------------------------------------------

void MyTD_Messages_Manager::getPreviousMessages(const std::string& conversationId,
                                                const std::vector<MyTD_Message>& shown, MyTD_MessagesPageLimit limit,
                                                PageSource source, PageCompletion completion) {
    log("getPreviousMessages");
    PageAnswer answer(completion);
    std::vector<MyTD_Message> stored = olderStored(conversationId, shown, limit);
    if (limit.isNone() || source == PageSource::StoreOnly || stored.size() >= kStoredPageEnough) {
        return answer(std::move(stored));
    }
    using FromCloud = std::optional<std::vector<MyTD_Message>>;
    if (MyTandivo::networkManager().isConnected()) {
        return cloud().checkPreviousMessages(
            conversationId, limit,
            [stored = std::move(stored), answer = std::move(answer)](const FromCloud& fromCloud,
                                                                     const std::optional<platform::Error>&) mutable {
                if (fromCloud) appendNewestFirst(stored, *fromCloud);
                answer(std::move(stored));
            });
    }
    // Offline the cloud's read waits for the link, and a page waiting with it would hold its screen's spinner
    // and every later page: the stored part answers now, and the cloud's part follows in an answer of its own
    // when the link returns, if it brings any.
    answer(std::move(stored));
    cloud().checkPreviousMessages(
        conversationId, limit,
        [cloudPart = PageAnswer(std::move(completion))](const FromCloud& fromCloud,
                                                        const std::optional<platform::Error>&) mutable {
            if (!fromCloud) return;
            std::vector<MyTD_Message> older;
            appendNewestFirst(older, *fromCloud);
            cloudPart(std::move(older));
        });
}

void MyTD_Messages_Manager::getNextMessages(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                                            MyTD_MessagesPageLimit limit, PageCompletion completion) {
    log("getNextMessages");
    PageAnswer(std::move(completion))(newerStored(conversationId, shown, limit));
}

std::vector<MyTD_Message> MyTD_Messages_Manager::getMessagesAround(const std::string& conversationId,
                                                                  const std::optional<MyTD_Message>& anchor,
                                                                  MyTD_MessagesPageLimit newerLimit,
                                                                  MyTD_MessagesPageLimit olderLimit) {
    std::vector<MyTD_Message> around;
    if (anchor) {
        around = newerStored(conversationId, {*anchor}, newerLimit);
        around.push_back(*anchor);
    }
    // Bounded by all of them: the anchor's millisecond may hold others, which came with the newer page.
    std::vector<MyTD_Message> older = olderStored(conversationId, around, olderLimit);
    around.insert(around.end(), older.begin(), older.end());
    return around;
}

std::optional<MyTD_Message> MyTD_Messages_Manager::getMessageById(const std::string& messageId) {
    return table().getMessageById(messageId);
}

std::optional<MyTD_Message> MyTD_Messages_Manager::getFirstUnreadMessageForConversation(
    const std::string& conversationId) {
    return table().getFirstUnreadMessageForConversation(conversationId);
}

std::vector<MyTD_Message> MyTD_Messages_Manager::getMessagesForConversation(const std::string& conversationId,
                                                                            MyTD_MessagesPageLimit limit) {
    return table().getMessagesForConversation(conversationId, limit);
}

std::vector<MyTD_Message> MyTD_Messages_Manager::getMessagesForConversation(const std::string& conversationId,
                                                                            const std::string& messageType) {
    return table().getMessagesForConversation(conversationId, messageType);
}

std::optional<MyTD_Message> MyTD_Messages_Manager::getLastMessageForConversation(const std::string& conversationId) {
    const auto conversation = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
    if (!conversation || conversation->last_message.messageId.empty()) return std::nullopt;
    return table().getMessageById(conversation->last_message.messageId);
}

int64_t MyTD_Messages_Manager::getUnreadMessagePublicConversation() { return table().getUnreadMessagesNumPublic(); }

int64_t MyTD_Messages_Manager::getUnreadMessagePrivateConversation() {
    return table().getUnreadMessagesNumPrivate();
}

}  // namespace tandivo
