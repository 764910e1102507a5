/*
 * Carries a chat message between its forms: read from a cloud snapshot, written as the form a
 * sender sets in the cloud, and written as the JSON the message store keeps. Callers run
 * isValidMessageSnapshot before messageFromCloudSnapshotFactory, because the factory rejects
 * nothing and leaves unreadable fields absent or at a default. The media methods form a chain from
 * recipient to folder to picture file, and an error at one step is handed up to the caller.
 * Methods that touch the cloud or the disk use the current Device, so the same record can resolve
 * to another place under another Device.
 */
#include "chat_engine/ChatMessage.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatError.h"
#include "chat_engine/ChatTrace.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

void setIfPresent(nlohmann::json& dictionary, const char* key, const Text& value) {
    if (value) dictionary[key] = *value;
}

// Matches "info" itself or anything below "info/". The slash matters: "info/joined" counts,
// "information" does not.
bool isInfoSubtype(const Text& subtype) {
    return subtype && (*subtype == ChatMessage::kTypeInfo || subtype->starts_with("info/"));
}

}  // namespace

void ChatMessage::setImageURL(Text src) {
    // The metadata is absent after reading a snapshot without a metadata object, so it has to be
    // created before the address can be stored.
    if (!metadata) metadata = ChatMessageMetadata{};
    metadata->src = std::move(src);
}

// Without an id the name is just ".png"; imagePathFromMediaFolder therefore checks the id before
// it uses this name.
std::string ChatMessage::imageFilename() const { return platform::format("%@.png", {messageId.value_or("")}); }

bool ChatMessage::isValidMessageSnapshot(const platform::cloud::DataSnapshot& snapshot) {
    const nlohmann::json value = snapshot.value();
    const char* missing = nullptr;
    // The checks form one chain, so a snapshot lacking both type and sender logs the type only.
    if (!hasText(value, "type")) missing = "MSG:TYPE is mandatory. Discarding message.";
    else if (!hasText(value, "text")) missing = "MSG:TEXT is mandatory. Discarding message.";
    else if (!hasText(value, "sender")) missing = "MSG:SENDER is mandatory. Discarding message.";
    else if (!hasNumber(value, "timestamp")) missing = "MSG:TIMESTAMP is mandatory. Discarding message.";
    if (missing) platform::systemLog(missing);
    return missing == nullptr;
}

ChatMessage ChatMessage::messageFromCloudSnapshotFactory(const platform::cloud::DataSnapshot& snapshot) {
    platform::countWork(platform::Work::CloudMessagesRead);
    const nlohmann::json value = snapshot.value();
    ChatMessage message;
    message.attributes = objectValue(value, "attributes");
    message.metadata = value.is_object() && value.contains("metadata")
                           ? ChatMessageMetadata::fromDictionaryFactory(value["metadata"])
                           : std::nullopt;
    // The node is rebuilt from the snapshot's path, so that updateStatusOnCloud can later write to
    // the place the message came from.
    message.ref = platform::cloud::Database::of(platform::Device::current()).reference(snapshot.path().text());
    message.messageId = snapshot.key();
    message.conversationId_ = textValue(value, "conversationId");
    message.mtype = textValue(value, "type");
    // This looks at the subtype inside the attributes, not the message's own subtype. It has to
    // follow the reading of the type, which it overrides, and precede the text and media steps: an
    // "image" message with attribute subtype "info/x" becomes "info", gets no image placeholder
    // and has media false.
    if (message.attributes && isInfoSubtype(textValue(*message.attributes, "subtype"))) message.mtype = kTypeInfo;
    message.lang = textValue(value, "language");
    message.subtype = textValue(value, "subtype");
    // Needs the type and the metadata in place, since an image message without text takes its
    // placeholder from the image address.
    setCorrectText(message, textValue(value, "text"));
    message.media = message.typeImage();
    message.channel_type = textValue(value, "channel_type").value_or(kChannelDirect);
    message.sender = textValue(value, "sender");
    message.senderFullname = textValue(value, "sender_fullname");
    message.date = integerValue(value, "timestamp").value_or(0);
    const int32_t status = clampToInt32(integerValue(value, "status").value_or(0));
    // Whatever lies in the cloud has been sent, so lower values are raised: -100 and 50 both give
    // 100, while 200 stays 200.
    message.status = status > kStatusSent ? status : kStatusSent;
    message.recipient = textValue(value, "recipient");
    message.recipientFullName = textValue(value, "recipient_fullname");
    return message;
}

// Sender, recipient, status and ids are not part of this form. Text and channel type are written
// even when absent, as "", whereas the other absent fields leave no key.
nlohmann::json ChatMessage::asCloudMessage() const {
    nlohmann::json dictionary = nlohmann::json::object();
    dictionary["timestamp"] = {{".sv", "timestamp"}};
    dictionary["text"] = text.value_or("");
    dictionary["channel_type"] = channel_type.value_or("");
    setIfPresent(dictionary, "sender_fullname", senderFullname);
    setIfPresent(dictionary, "subtype", subtype);
    setIfPresent(dictionary, "recipient_fullname", recipientFullName);
    setIfPresent(dictionary, "type", mtype);
    if (attributes) dictionary["attributes"] = *attributes;
    if (metadata) dictionary["metadata"] = metadata->asDictionary();
    setIfPresent(dictionary, "language", lang);
    return dictionary;
}

void ChatMessage::updateStatusOnCloud(int32_t newStatus) const {
    // Only the cloud node changes; the status held in this record stays as it was, and a caller
    // that wants both must set it too.
    if (ref) ref->updateChildValues({{"status", newStatus}});
}

// Unlike the cloud form, this one holds the known time as a number and the status. Text, message
// id and conversation id are not included, so whoever restores a message needs them from
// elsewhere.
nlohmann::json ChatMessage::snapshot() const {
    nlohmann::json dictionary = nlohmann::json::object();
    setIfPresent(dictionary, "sender", sender);
    setIfPresent(dictionary, "sender_fullname", senderFullname);
    setIfPresent(dictionary, "recipient", recipient);
    setIfPresent(dictionary, "recipient_fullname", recipientFullName);
    setIfPresent(dictionary, "channel_type", channel_type);
    setIfPresent(dictionary, "language", lang);
    dictionary["timestamp"] = date;
    dictionary["status"] = status;
    setIfPresent(dictionary, "type", mtype);
    setIfPresent(dictionary, "subtype", subtype);
    if (metadata) dictionary["metadata"] = metadata->asDictionary();
    if (attributes) dictionary["attributes"] = *attributes;
    return dictionary;
}

std::string ChatMessage::snapshotAsJSONString() const { return jsonText(snapshot()); }

void ChatMessage::setCorrectText(ChatMessage& message, const Text& newText) {
    message.text = trimmedText(newText.value_or(""));
    // Checked after trimming, so a text of blanks counts as empty: with the address "a.png" it
    // becomes "Image: a.png", and without an address "Image: ".
    if (message.typeImage() && message.text->empty()) {
        message.text = imageTextPlaceholder(message.imageURL().value_or(""));
    }
}

std::string ChatMessage::imageTextPlaceholder(const std::string& src) { return platform::format("Image: %@", {src}); }

std::string ChatMessage::dateFormattedForListView() const {
    return platform::DateFormatter::current("HH:mm").format(date);
}

platform::Result<std::filesystem::path> ChatMessage::mediaFolderPathOfRecipient(const std::string& recipient) {
    using Answer = platform::Result<std::filesystem::path>;
    // The recipient becomes one step of the path. Joining with an absolute path such as "/x" would
    // drop the Documents folder in front of it, so the name is checked before the join.
    if (!platform::isPlainPathComponent(recipient)) {
        return Answer::failure(chatError("No media folder for the recipient \"" + recipient + "\": not a plain name"));
    }
    return Answer::success(platform::Device::current().documentsFolder() / kMediaFolder / recipient / "media");
}

platform::Result<std::filesystem::path> ChatMessage::mediaFolderPath() const {
    auto folder = mediaFolderPathOfRecipient(recipient.value_or(""));
    if (folder.ok()) chatTrace(platform::format("mediaFolderPath: %@", {folder.value->string()}));
    return folder;
}

platform::Result<std::filesystem::path> ChatMessage::imagePathFromMediaFolder() const {
    using Answer = platform::Result<std::filesystem::path>;
    // The folder is resolved first, so when recipient and message id are both unusable the error
    // names the recipient.
    auto folder = mediaFolderPath();
    if (!folder.ok()) return folder;
    if (!platform::isPlainPathComponent(messageId.value_or(""))) {
        return Answer::failure(chatError("No image file for the message id \"" + messageId.value_or("") +
                                         "\": not a plain name"));
    }
    auto path = *folder.value / imageFilename();
    chatTrace(platform::format("imagePath: %@", {path.string()}));
    return Answer::success(std::move(path));
}

bool ChatMessage::imageExistsInMediaFolder() const {
    auto path = imagePathFromMediaFolder();
    std::error_code error;
    // The path is read only once it is known to be ok. The error_code overload makes a failed file
    // query answer false instead of throwing.
    return path.ok() && std::filesystem::is_regular_file(*path.value, error);
}

platform::Result<platform::media::Image> ChatMessage::imageFromMediaFolder() const {
    using Answer = platform::Result<platform::media::Image>;
    auto path = imagePathFromMediaFolder();
    if (!path.ok()) return Answer::failure(*path.error);
    // An unreadable file gives an error naming its path, while contents that are no picture give
    // the decoder's own error.
    auto contents = platform::readFile(*path.value);
    if (!contents) return Answer::failure(chatError("No image at " + path.value->string()));
    return platform::media::Image::decode(*contents);
}

// The path methods above only compute names and do not create the recipient's folder, so this has
// to run before a picture is written there.
platform::OptionalError ChatMessage::createMediaFolderPathIfNotExists() const {
    auto folder = mediaFolderPath();
    if (!folder.ok()) return folder.error;
    return platform::ensureFolder(*folder.value);
}

}  // namespace tandivo::chat
