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
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/subscription.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

// Below this many stored older messages the older page also asks the cloud.
constexpr size_t kStoredPageEnough = 5;

MyTD_Messages_NetworkManager& cloud() { return *MyTandivo::networkManager().messagesNetworkManager(); }
MyTD_Messages_DBManager& table() { return *MyTandivo::dbManager().messagesDBManager(); }

// Hands a page to its completion on the main queue of the Device that asked, as a task of its own: a
// screen may rely on the page never arriving inside the call that asked for it, whatever the page's source.
// Answers once; an older page's two parts each have an answer of their own.
template <class Completion>
class PageAnswer {
public:
    explicit PageAnswer(Completion completion)
        : completion_(std::move(completion)), device_(platform::Device::current().weak_from_this()) {}

    template <class... Args>
    void operator()(Args... args) {
        const auto device = device_.lock();
        if (!completion_ || !device) return;
        device->mainQueue().async([completion = std::move(completion_), ... args = std::move(args)]() mutable {
            completion(std::move(args)...);
        });
    }

private:
    Completion completion_;
    std::weak_ptr<platform::Device> device_;
};

using OlderPageAnswer = PageAnswer<MyTD_Messages_Manager::OlderPageCompletion>;
using OlderPagePart = MyTD_Messages_Manager::OlderPagePart;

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

// The cloud's part of an older page, answered once on the main queue of the Device that asked, by whichever
// comes first there: the cloud's page, or the link dropping (or down already at the ask), which ends it
// with the generic error. A page the cloud brings after the link dropped is stored all the same, for the
// next page to find.
class OlderCloudPart : public std::enable_shared_from_this<OlderCloudPart> {
public:
    explicit OlderCloudPart(MyTD_Messages_Manager::OlderPageCompletion completion) : answer_(std::move(completion)) {}

    static void ask(const std::string& conversationId, MyTD_MessagesPageLimit limit,
                    MyTD_Messages_Manager::OlderPageCompletion completion) {
        auto part = std::make_shared<OlderCloudPart>(std::move(completion));
        auto& main = platform::Device::current().mainQueue();
        if (!MyTandivo::networkManager().isConnected()) {
            return main.async([part] { part->end({}, MyTD_Utils::createGenericErrorWithCode(0)); });
        }
        part->dropped_ = platform::NotificationCenter::current().addObserver(
            MyTD_EVENT_DISCONNECTED, main, [weak = std::weak_ptr(part)](const platform::Notification&) {
                if (auto dropped = weak.lock()) dropped->end({}, MyTD_Utils::createGenericErrorWithCode(0));
            });
        cloud().checkPreviousMessages(
            conversationId, limit,
            [part, device = platform::Device::current().weak_from_this()](
                const std::optional<std::vector<MyTD_Message>>& fromCloud, const std::optional<platform::Error>&) {
                std::vector<MyTD_Message> older;
                if (fromCloud) appendNewestFirst(older, *fromCloud);
                if (const auto asked = device.lock()) {
                    asked->mainQueue().async([part, older = std::move(older)]() mutable { part->end(std::move(older), {}); });
                }
            });
    }

private:
    // Main queue only.
    void end(std::vector<MyTD_Message> older, std::optional<platform::Error> error) {
        if (std::exchange(ended_, true)) return;
        dropped_.reset();
        answer_(std::move(older), OlderPagePart{.more = false, .error = std::move(error)});
    }

    OlderPageAnswer answer_;
    platform::Subscription dropped_;
    bool ended_ = false;
};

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
                                                PageSource source, OlderPageCompletion completion) {
    log("getPreviousMessages");
    std::vector<MyTD_Message> stored = olderStored(conversationId, shown, limit);
    if (limit.isNone() || source == PageSource::StoreOnly || stored.size() >= kStoredPageEnough) {
        return OlderPageAnswer(std::move(completion))(std::move(stored), OlderPagePart{});
    }
    // The cloud's read waits for the link, which may drop at any time: a page waiting with it would hold its
    // screen's spinner and every later page. So the stored part answers now, whatever the link does, and the
    // cloud's part answers on its own.
    OlderPageAnswer{completion}(std::move(stored), OlderPagePart{.more = true});
    OlderCloudPart::ask(conversationId, limit, std::move(completion));
}

void MyTD_Messages_Manager::getNextMessages(const std::string& conversationId, const std::vector<MyTD_Message>& shown,
                                            MyTD_MessagesPageLimit limit, PageCompletion completion) {
    log("getNextMessages");
    PageAnswer<PageCompletion>(std::move(completion))(newerStored(conversationId, shown, limit));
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
