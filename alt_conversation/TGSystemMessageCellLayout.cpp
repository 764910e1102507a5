/*
 * Builds a notice's two-row text, the relative time above the message's own line, and lays it out
 * at once in the constructor.
 */
#include "alt_conversation/TGSystemMessageCellLayout.h"

#include "core/MyTD_Utils.h"
#include "platform/foundation/format.h"

namespace tandivo {

TGSystemMessageCellLayout::TGSystemMessageCellLayout(MyTD_Message message, double cellWidth,
                                                     std::weak_ptr<MyConversationCellActions> vc)
    : TGNoticeMessageCellLayout(std::move(message), cellWidth, std::move(vc), "TGSystemMessageCell", textLabelInsets) {
    // Read back from the base class, since the message parameter has been moved from by now.
    const MyTD_Message_Details& details = mytd_message().details;
    text_ = platform::ui::StyledText(platform::format(
        "%@\n%@", {MyTD_Utils::timeFromNowToString(details.timestamp_creation_AsDate()), details.text}));
    const platform::ui::TextRange whole{0, text_.length()};
    text_.setFont(platform::ui::Font::system(13), whole);
    text_.setColor(platform::ui::Color::white(), whole);
    // Comes last because the measured size depends on both the text and its font.
    calculateLayout();
}

}  // namespace tandivo
