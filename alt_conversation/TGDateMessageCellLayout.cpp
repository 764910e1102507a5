#include "alt_conversation/TGDateMessageCellLayout.h"

#include <mutex>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale_settings.h"

namespace tandivo {
namespace {

// The month and day in the Device's language, order and time zone ("December 13" in English, "13 dicembre"
// on an Italian phone, which shows its dates in Italian everywhere else). A formatter serves one thread at a time and layouts are made on
// any queue, so the one made is used under its lock, made again when the Device's settings differ.
std::string formattedDate(int64_t ms) {
    static std::mutex lock;
    static std::optional<platform::DateFormatter> formatter;
    static platform::LocaleValue madeFor;
    const platform::LocaleValue locale = platform::LocaleSettings::current().get();
    const std::lock_guard<std::mutex> hold(lock);
    if (!formatter || madeFor != locale) {
        formatter.emplace(platform::DateFormatter::bestPattern("MMMMdd", locale), locale);
        madeFor = locale;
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
