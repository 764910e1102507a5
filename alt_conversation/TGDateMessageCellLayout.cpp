#include "alt_conversation/TGDateMessageCellLayout.h"

#include <mutex>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale_settings.h"

namespace tandivo {
namespace {

// "MMMM dd" in American English, in the Device's time zone. A formatter serves one thread at a time and
// layouts are made on any queue, so the one made is used under its lock.
std::string formattedDate(int64_t ms) {
    static std::mutex lock;
    static std::optional<platform::DateFormatter> formatter;
    const std::lock_guard<std::mutex> hold(lock);
    if (!formatter) {
        platform::LocaleValue locale = platform::LocaleSettings::current().get();
        locale.preferredLanguages = {"en-US"};
        formatter.emplace("MMMM dd", locale);
    }
    return formatter->format(ms);
}

}  // namespace

TGDateMessageCellLayout::TGDateMessageCellLayout(MyTD_Message message, double cellWidth,
                                                 std::weak_ptr<MyConversationCellActions> vc)
    : TGNoticeMessageCellLayout(std::move(message), cellWidth, std::move(vc), "TGDateMessageCell", dateLabelInsets) {
    text_ = platform::ui::StyledText(formattedDate(mytd_message().details.timestamp_creation_AsDate()));
    const platform::ui::TextRange whole{0, text_.length()};
    text_.setFont(platform::ui::Font::mediumSystem(13), whole);
    text_.setColor(platform::ui::Color::white(), whole);
    calculateLayout();
}

}  // namespace tandivo
