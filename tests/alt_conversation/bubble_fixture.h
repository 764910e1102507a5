#pragma once
// Member A signed in on the phone, message records of A and of B built directly, and a recording stand-in
// for the conversation screen that the layouts and cells report to.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "alt_conversation/MyConversationCellActions.h"
#include "conversations/MyTD_Message.h"
#include "platform/foundation/log.h"
#include "platform/ui/chat_item_cell_delegate.h"
#include "tests/core/data_layer_fixture.h"

namespace tandivo::test {

// Records what the cells ask of the screen, in order ("open image m1", "options m1", "link {...}").
class RecordingConversation : public MyConversationCellActions, public platform::ui::ChatItemCellDelegate {
public:
    void openImageOnMessage(const MyTD_Message& message) override { calls.push_back("open image " + message.details.messageId); }
    void openOnLongClickOnMessage(const MyTD_Message& message) override { calls.push_back("options " + message.details.messageId); }
    void didTapLink(platform::ui::ChatItemCell&, const nlohmann::json& userInfo) override { calls.push_back("link " + userInfo.dump()); }
    std::vector<std::string> calls;
};

class BubbleTest : public DataLayerTest {
protected:
    static constexpr const char* kMemberB = "memberB";

    // A message of conversationType ("1_V_1" or "GROUP") from A (mine) or B, created now.
    MyTD_Message message(const std::string& id, bool mine, const std::string& text,
                         const std::string& conversationType = "1_V_1", const std::string& status = "SENT") {
        MyTD_Message made;
        made.details.messageId = id;
        made.details.conversationId = "c1";
        made.details.conversation_type = conversationType;
        made.details.message_type = "TEXT";
        made.details.senderId = mine ? userId_ : kMemberB;
        made.details.sender_fullname = mine ? "Ana A" : "Bruno B";
        made.details.timestamp_creation = device().nowMs();
        made.details.text = text;
        made.status = status;
        setRecipient(made, mine ? kMemberB : userId_, "SENT");
        return made;
    }

    static void setRecipient(MyTD_Message& message, const std::string& userId, const std::string& status) {
        MyTD_Message_Recipient entry;
        entry.userId = userId;
        entry.status = status;
        message.recipients.insertUpdateRecipient(entry);
    }

    // A picture message of B with a thumbnail of the stored size and a caption.
    MyTD_Message picture(const std::string& id, bool mine, double width, double height, const std::string& caption = "") {
        MyTD_Message made = message(id, mine, "");
        made.details.message_type = "MEDIA";
        made.media.file_type = "IMAGE";
        made.media.thumbnail_width = width;
        made.media.thumbnail_height = height;
        made.media.caption = caption;
        return made;
    }

    std::shared_ptr<RecordingConversation> screen = std::make_shared<RecordingConversation>();
    platform::LogCapture log;
};

}  // namespace tandivo::test
