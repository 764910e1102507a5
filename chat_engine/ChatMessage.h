#pragma once
// The chat engine's one message record: read from a cloud snapshot or a store row, or made by the sender;
// written as the cloud message form and as the snapshot JSON the message store keeps. A plain value; any
// thread, one thread at a time per copy (the cloud, media-folder and date operations use the current
// Device).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatMessageMetadata.h"
#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"

namespace platform::media {
class Image;
}

namespace tandivo::chat {

struct ChatMessage {
    // Statuses, as stored in the cloud and in the message store.
    static constexpr int32_t kStatusFailed = -100;
    static constexpr int32_t kStatusSending = 0;
    static constexpr int32_t kStatusUploading = 5;
    static constexpr int32_t kStatusQueued = 50;
    static constexpr int32_t kStatusSent = 100;
    static constexpr int32_t kStatusReceived = 200;
    static constexpr int32_t kStatusReturnReceipt = 250;
    static constexpr int32_t kStatusSeen = 300;

    static constexpr const char* kTypeText = "text";
    static constexpr const char* kTypeImage = "image";
    static constexpr const char* kTypeInfo = "info";
    static constexpr const char* kChannelDirect = "direct";
    static constexpr const char* kChannelGroup = "group";
    // Under Documents: chatConversationsMedia/<recipient>/media/<messageId>.png.
    static constexpr const char* kMediaFolder = "chatConversationsMedia";
    // The backend's time of the latest status it set on a message (server milliseconds).
    static constexpr const char* kStatusTimestampKey = "status_timestamp";
    // The longest text, in UTF-8 bytes, the cloud's rules admit in a message (the application's bound too).
    static constexpr size_t kMaxTextBytes = 65536;

    std::optional<platform::cloud::DatabaseReference> ref;  // the node it was read from
    Text messageId;
    Text text;
    Text sender;
    Text senderFullname;
    Text recipient;  // the other user's id (direct) or the group id
    Text recipientFullName;
    Text channel_type;
    Text lang;
    int64_t date = 0;  // milliseconds since 1970
    int32_t status = 0;
    Text mtype;
    Text subtype;
    std::optional<ChatMessageMetadata> metadata = ChatMessageMetadata{};
    std::optional<nlohmann::json> attributes;
    bool archived = false;  // read from the message store
    bool media = false;     // an image message read from the cloud
    bool document = false;
    bool link = false;
    std::shared_ptr<const platform::media::Image> image;  // attached by a screen

    // The conversation the message belongs to; its recipient when none was set.
    Text conversationId() const { return conversationId_ ? conversationId_ : recipient; }
    void setConversationId(Text id) { conversationId_ = std::move(id); }

    // The image address lives in the metadata.
    Text imageURL() const { return metadata ? metadata->src : std::nullopt; }
    void setImageURL(Text src);
    // "<messageId>.png".
    std::string imageFilename() const;

    bool isDirect() const { return channel_type == kChannelDirect; }
    // Whether status may replace held: a status only goes up, and failed replaces only a message the
    // server has not taken yet (held below sent).
    static bool raisesStatus(int32_t held, int32_t status) {
        return held != status && held < (status == kStatusFailed ? kStatusSent : status);
    }
    bool typeText() const { return mtype == kTypeText; }
    bool typeImage() const { return mtype == kTypeImage; }

    // ---- cloud ----
    // Whether the snapshot holds "type", "text", "sender" (texts) and "timestamp" (a number); the first
    // one missing or of another type is logged and the snapshot is to be discarded.
    static bool isValidMessageSnapshot(const platform::cloud::DataSnapshot& snapshot);
    // The record read from a snapshot: statuses of 100 or less read as 100, a missing channel as
    // "direct", attributes with an "info" subtype make an "info" message. Values of another type than
    // expected read as absent.
    static ChatMessage messageFromCloudSnapshotFactory(const platform::cloud::DataSnapshot& snapshot);
    // The form a sender sets in the cloud, with the server-timestamp placeholder as "timestamp".
    nlohmann::json asCloudMessage() const;
    // Writes {"status": status} into ref; nothing without ref.
    void updateStatusOnCloud(int32_t status) const;

    // ---- the message store's form ----
    // Names, language, time, status, type, subtype, metadata and attributes; absent fields are left out.
    nlohmann::json snapshot() const;
    std::string snapshotAsJSONString() const;

    // ---- texts ----
    // message's text := text trimmed of white space and line ends (nothing counts as ""); an image
    // message left without text gets imageTextPlaceholder of its address.
    static void setCorrectText(ChatMessage& message, const Text& text);
    // "Image: <src>".
    static std::string imageTextPlaceholder(const std::string& src);
    // The time as "HH:mm" in the Device's locale and zone.
    std::string dateFormattedForListView() const;

    // ---- media folder (the Device's Documents folder) ----
    // Documents/chatConversationsMedia/<recipient>/media; an error when recipient is not one plain path
    // component (it comes from other clients).
    static platform::Result<std::filesystem::path> mediaFolderPathOfRecipient(const std::string& recipient);
    platform::Result<std::filesystem::path> mediaFolderPath() const;
    // The folder plus imageFilename(); an error also when the message id is not a plain name.
    platform::Result<std::filesystem::path> imagePathFromMediaFolder() const;
    bool imageExistsInMediaFolder() const;
    platform::Result<platform::media::Image> imageFromMediaFolder() const;
    platform::OptionalError createMediaFolderPathIfNotExists() const;

private:
    Text conversationId_;
};

}  // namespace tandivo::chat
