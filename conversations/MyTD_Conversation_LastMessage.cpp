#include "conversations/MyTD_Conversation_LastMessage.h"

#include <string_view>

#include "core/MyTD_Utils.h"
#include "platform/foundation/string_tables.h"

namespace tandivo {
namespace {

// The string-table key of a media message's preview, by its file type.
const char* mediaPreviewKey(std::string_view fileType) {
    if (fileType == "PDF") return "strloc_mytd_Message_Media_Preview_Pdf";
    if (fileType == "PPT") return "strloc_mytd_Message_Media_Preview_Ppt";
    if (fileType == "XLS") return "strloc_mytd_Message_Media_Preview_Xls";
    if (fileType == "AUDIO") return "strloc_mytd_Message_Media_Preview_Audio";
    if (fileType == "VIDEO") return "strloc_mytd_Message_Media_Preview_Video";
    if (fileType == "IMAGE") return "strloc_mytd_Message_Media_Preview_Image";
    return "strloc_mytd_Message_Media_Preview_Document";
}

// The longest start of the UTF-8 text that holds at most maxUnits UTF-16 code units and ends between two
// characters. A character outside the basic plane takes two units (and four bytes); a damaged sequence
// counts each of its bytes as one unit, so the cut never reads past the text.
std::string firstUtf16Units(const std::string& text, size_t maxUnits) {
    size_t units = 0;
    size_t bytes = 0;
    while (bytes < text.size()) {
        const auto lead = static_cast<unsigned char>(text[bytes]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const size_t charUnits = length == 4 ? 2 : 1;
        if (bytes + length > text.size() || units + charUnits > maxUnits) break;
        units += charUnits;
        bytes += length;
    }
    return text.substr(0, bytes);
}

}  // namespace

bool MyTD_Conversation_LastMessage::setLastMessage(const MyTD_Message& message) {
    const MyTD_Message_Details& details = message.details;
    if (!MyTD_Utils::isStringEmptyOrNull(messageId) && details.timestamp_creation < timestamp_creation) return false;
    messageId = details.messageId;
    message_type = details.message_type;
    senderId = details.senderId;
    sender_fullname = details.sender_fullname;
    timestamp_creation = details.timestamp_creation;
    text = details.text;
    if (details.message_type == "MEDIA") file_type = message.media.file_type;
    return true;
}

std::string MyTD_Conversation_LastMessage::getPreview() const {
    if (message_type == "TEXT") return firstUtf16Units(text, kPreviewUnits);
    if (message_type == "SYSTEM") return text;
    if (message_type == "MEDIA") return platform::localizedString(mediaPreviewKey(file_type));
    return platform::localizedString("strloc_mytd_Message_No_Message");
}

std::optional<int64_t> MyTD_Conversation_LastMessage::timestamp_creation_asDate() const {
    if (timestamp_creation <= 0) return std::nullopt;
    return MyTD_Utils::getDateFromTimestamp(timestamp_creation);
}

std::string MyTD_Conversation_LastMessage::timestamp_creation_asString() const {
    const auto date = timestamp_creation_asDate();
    return date ? MyTD_Utils::timeFromNowToString(*date) : "";
}

const MyTD_RecordDescriptor<MyTD_Conversation_LastMessage>& MyTD_Conversation_LastMessage::descriptor() {
    using R = MyTD_Conversation_LastMessage;
    static const MyTD_RecordDescriptor<R> described("MyTD_Conversation_LastMessage", MyTD_RecordKind::Field, {
        record::identifier("messageId", &R::messageId),
        record::identifier("message_type", &R::message_type),
        record::text("file_type", &R::file_type),
        record::identifier("senderId", &R::senderId),
        record::text("sender_fullname", &R::sender_fullname),
        record::timestamp("timestamp_creation", &R::timestamp_creation, kStampedOnCreation),
        record::text("text", &R::text),
    });
    return described;
}

}  // namespace tandivo
