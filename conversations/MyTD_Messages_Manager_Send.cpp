// The send side of the messages domain: building messages, recipients by the stored conversation,
// attachment upload, system messages and the resend of a failed media message.
#include <optional>
#include <utility>

#include "conversations/MyTD_Conversation.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

// A member id from the stored conversation becomes a recipient key only when it is one valid key: an entry
// with an empty or pathlike key would be refused by the write or name another node.
void addRecipient(MyTD_Message& message, const std::string& userId) {
    // A result from validateKey means the key was refused, so that member is left out without an
    // error and the message still goes to the others.
    if (platform::cloud::validateKey(userId)) return;
    MyTD_Message_Recipient recipient;
    recipient.userId = userId;
    // Each entry starts as "PENDING"; the network manager's status uploads later write "SENT",
    // "RECEIVED" or "READ" to the entry of the member who is logged in.
    recipient.status = "PENDING";
    message.recipients.insertUpdateRecipient(recipient);
}

// The cloud takes a sender's name only as the member's public record holds it now: a message made before a
// rename (a failed one sent again) goes under the current name.
void nameSender(MyTD_Message& message) {
    const auto logged = MyTandivo::dataManager().userLoggedManager();
    const auto sender = logged ? logged->getUserLoggedPublicDetails() : std::nullopt;
    // The id check keeps a message made by another member under the name it already carries. With
    // nobody logged in the name is left as it is too.
    if (sender && sender->userId == message.details.senderId) message.details.sender_fullname = sender->fullname();
}

// Only two conversation types get recipient entries; for another type, such as "PUBLIC_GROUP", the
// list stays as it came. In a private group with active members A, B and C, where A is logged in,
// B and C are added.
void addRecipients(MyTD_Message& message, const MyTD_Conversation& conversation) {
    const std::string& type = conversation.details.conversation_type;
    if (type == "PRIVATE_GROUP") {
        const std::string me = loggedUserId().value_or("");
        for (const MyTD_Conversation_User& member : conversation.users.getAllUserActive()) {
            if (member.userId != me) addRecipient(message, member.userId);
        }
    } else if (type == "1_V_1") {
        // When the conversation yields no other member, nothing is added and the message goes out
        // without a recipient.
        if (const auto other = conversation.users.getOtherUserIn1v1Conversation()) addRecipient(message, *other);
    }
}

}  // namespace

// Gives a message with its conversation, type and sender but no id, time or recipients; those are
// filled in further down the send path. Without a logged member the sender fields keep their
// defaults.
MyTD_Message MyTD_Messages_Manager::newMessage(const std::string& conversationId, const std::string& messageType) {
    MyTD_Message message;
    message.details.conversationId = conversationId;
    message.details.message_type = messageType;
    if (const auto logged = MyTandivo::dataManager().userLoggedManager()) {
        if (const auto sender = logged->getUserLoggedPublicDetails()) message.details.senderId = sender->userId;
    }
    // This has to follow the sender id, because nameSender sets the name only when that id matches
    // the logged member.
    nameSender(message);
    return message;
}

void MyTD_Messages_Manager::sendMessageText(const std::string& text, const std::string& conversationId,
                                            MessageCompletion completion) {
    log("sendMessageText:onConversation");
    MyTD_Message message = newMessage(conversationId, "TEXT");
    message.details.text = text;
    sendMessage(std::move(message), std::move(completion));
}

// Takes a message that is already built and keeps what it carries. One that still has its id is
// written to the same node again, since the network manager creates an id only when there is none.
void MyTD_Messages_Manager::sendMessageText(MyTD_Message message, MessageCompletion completion) {
    log("sendMessageText");
    sendMessage(std::move(message), std::move(completion));
}

// Both byte buffers are passed on as present values, so this form goes through the upload and not
// straight to sendMessage.
void MyTD_Messages_Manager::sendMessageMedia(const std::string& caption, platform::Bytes data,
                                             platform::Bytes thumbnail, const std::string& fileType,
                                             const std::string& conversationId, MessageCompletion completion) {
    log("sendMessageMedia:withData:withThumbnail:withFileType:onConversation");
    MyTD_Message message = newMessage(conversationId, "MEDIA");
    message.media.file_type = fileType;
    message.media.caption = caption;
    sendMessageMedia(std::move(message), std::move(data), std::move(thumbnail), std::move(completion));
}

// Works in two ways. With either buffer missing, the message is sent as it stands, so its urls
// must already be set. With both, it gets an id, its media is uploaded, and the upload's answer
// puts the urls in and sends it.
void MyTD_Messages_Manager::sendMessageMedia(MyTD_Message message, std::optional<platform::Bytes> data,
                                             std::optional<platform::Bytes> thumbnail,
                                             MessageCompletion completion) {
    log("sendMessageMedia:withData:withThumbnail");
    if (!data || !thumbnail) return sendMessage(std::move(message), std::move(completion));

    const std::string conversationId = message.details.conversationId;
    // The id is made before the upload because the media id and both storage paths are derived
    // from it. It replaces an id the message already had, and sendMessage later keeps it because
    // it is no longer empty.
    message.details.messageId =
        MyTandivo::networkManager().messagesNetworkManager()->createMessageIdForConversation(conversationId);
    const std::string& messageId = message.details.messageId;
    const std::string mediaId = MyTD_Media_Manager::getMessage_MediaId(messageId);

    // This object lives only to work out the size and the thumbnail's dimensions. It must be
    // filled before the buffers are moved into the upload below, as they are not usable after
    // that.
    MyTD_Media media;
    media.setNewData(*data);
    media.setNewThumbnail(*thumbnail);
    message.media.file_size = media.data_size.value_or("");
    message.media.thumbnail_width = media.thumbnail_width.value_or(0);
    message.media.thumbnail_height = media.thumbnail_height.value_or(0);

    // The callback captures its own copy of the message, taken after size and dimensions were set,
    // so it does not depend on this call's locals. It is mutable because it writes the urls or the
    // failed status into that copy.
    MyTandivo::dataManager().uploadSaveNewMedia(
        mediaId, message.media.file_type, std::move(*data), std::move(*thumbnail),
        MyTD_Media_Manager::getMessage_MediaPath_Data(messageId, conversationId),
        MyTD_Media_Manager::getMessage_MediaPath_Thumbnail(messageId, conversationId),
        [message, completion = std::move(completion)](const std::optional<std::string>& dataUrl,
                                                            const std::optional<std::string>& thumbnailUrl,
                                                            const std::optional<platform::Error>& error) mutable {
            // Both urls are needed for a usable message. If one is missing without an error being
            // reported, a generic error takes its place, so the caller can tell failure from
            // success by the error alone.
            if (error || !dataUrl || !thumbnailUrl) {
                message.status = "FAILED";
                if (completion) completion(message, error ? error : MyTD_Utils::createGenericErrorWithCode(0));
                return;
            }
            message.media.file_url = *dataUrl;
            message.media.thumbnail_url = *thumbnailUrl;
            // The manager is looked up again here instead of capturing this, so a long upload does
            // not hold on to a pointer to this object.
            MyTandivo::dataManager().messagesManager()->sendMessage(std::move(message), std::move(completion));
        });
}

// The point where text, media and system messages meet. It fills in what the message lacks from
// the stored conversation, then hands it to the network manager. Without a stored conversation it
// is still sent, but gets no type or recipients from here.
void MyTD_Messages_Manager::sendMessage(MyTD_Message message, MessageCompletion completion) {
    log("sendMessage");
    std::optional<MyTD_Conversation> conversation;
    if (const auto conversations = MyTandivo::dataManager().conversationsManager()) {
        conversation = conversations->getConversation(message.details.conversationId, nullptr);
    }
    if (conversation && MyTD_Utils::isStringEmptyOrNull(message.details.conversation_type)) {
        message.details.conversation_type = conversation->details.conversation_type;
    }
    // A time of 9 or less counts as not set: 0 becomes the current time, while 1700000000000 is
    // kept, so a message that already has a creation time does not change its place in the order.
    if (message.details.timestamp_creation <= 9) {
        message.details.timestamp_creation = MyTD_Utils::getCurrentTimestampNumber();
    }
    // Worked out before the message is moved away, because the callback needs it as well. A system
    // message gets no recipient entries and sends no push.
    const bool isSystem = message.details.message_type == "SYSTEM";
    if (!isSystem && conversation) addRecipients(message, *conversation);
    nameSender(message);

    MyTandivo::networkManager().messagesNetworkManager()->sendMessage(
        std::move(message), [isSystem, conversation, completion = std::move(completion)](
                                const std::optional<MyTD_Message>& sent, const std::optional<platform::Error>& error) {
            // The caller hears the result before the push is asked for. The conversation is the
            // copy taken at send time, so the push works from the same type and members the
            // recipients were chosen from.
            if (completion) completion(sent, error);
            if (!isSystem) MyTandivo::pushManager().sendPushNewMessage(sent, conversation);
        });
}

// The text is fixed here, with the name newMessage just set. The later nameSender call can refresh
// the sender's name field but not a name already written into the text.
void MyTD_Messages_Manager::sendSystemMessage(const std::string& conversationId, const char* textKey,
                                              MessageCompletion completion) {
    MyTD_Message message = newMessage(conversationId, "SYSTEM");
    // The member's name is the argument, never part of the format: a name holding "%@" stays as written.
    message.details.text = platform::format(platform::localizedString(textKey), {message.details.sender_fullname});
    sendMessage(std::move(message), std::move(completion));
}

void MyTD_Messages_Manager::sendSystemMessageJoinToConversation(const std::string& conversationId,
                                                                MessageCompletion completion) {
    log("sendSystemMessageJoinToConversation");
    sendSystemMessage(conversationId, "strloc_mytd_Message_System_Join", std::move(completion));
}

void MyTD_Messages_Manager::sendSystemMessageJoinStreamingToConversation(const std::string& conversationId,
                                                                         MessageCompletion completion) {
    log("sendSystemMessageJoinStreamingToConversation");
    sendSystemMessage(conversationId, "strloc_mytd_Message_System_Join_Streaming", std::move(completion));
}

void MyTD_Messages_Manager::sendSystemMessageLeftToConversation(const std::string& conversationId,
                                                                MessageCompletion completion) {
    log("sendSystemMessageLeftToConversation");
    sendSystemMessage(conversationId, "strloc_mytd_Message_System_Left", std::move(completion));
}

// Callers of this step need only success or failure, so the sent message is dropped and the error
// alone is passed on.
void MyTD_Messages_Manager::initializeMessagesForConversation(const MyTD_Conversation& conversation,
                                                              Completion completion) {
    log("initializeMessagesForConversation");
    sendSystemMessage(conversation.details.conversationId, "strloc_mytd_Message_System_Initialization",
                      [completion = std::move(completion)](const std::optional<MyTD_Message>&,
                                                           const std::optional<platform::Error>& error) {
                          if (completion) completion(error);
                      });
}

void MyTD_Messages_Manager::sendMessageFailed(const MyTD_Message& message, MessageCompletion completion) {
    log("sendMessageFailed");
    if (message.details.message_type != "MEDIA") return;
    const auto media = MyTandivo::dataManager().mediaManager();
    // The cache is searched under the id the message failed with. This must happen before
    // sendMessageMedia, which gives the message a new id and with it a new media id.
    const auto cached =
        media ? media->getMedia(MyTD_Media_Manager::getMessage_MediaId(message.details.messageId)) : std::nullopt;
    // Both parts must be cached. With one missing, sendMessageMedia would skip the upload and send
    // the message with whatever urls it holds, so the resend ends here with a generic error.
    if (!cached || !cached->data || !cached->thumbnail_data) {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    sendMessageMedia(message, cached->data, cached->thumbnail_data, std::move(completion));
}

}  // namespace tandivo
