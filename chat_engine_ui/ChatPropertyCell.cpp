/*
 * Sets up the two labels of a name and value row, then divides the width between them at layout
 * time, from what the name needs at that moment.
 */
#include "chat_engine_ui/ChatPropertyCell.h"

#include <algorithm>

#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

// The name takes the width it needs, up to this share of the row; the value the rest.
constexpr double kChatPropertyKeyShare = 0.6;

}  // namespace

ChatPropertyCell::ChatPropertyCell()
    : keyLabel(std::make_shared<platform::ui::Label>()), valueLabel(std::make_shared<platform::ui::Label>()) {
    keyLabel->setTag(kKeyTag);
    keyLabel->setIdentifier("keyLabel");
    keyLabel->setFont(platform::ui::Font::boldSystem(14));
    valueLabel->setTag(kValueTag);
    valueLabel->setIdentifier("valueLabel");
    valueLabel->setFont(platform::ui::Font::system(14));
    valueLabel->setTextColor(platform::ui::Color::darkGray());
    valueLabel->setAlignment(platform::ui::TextAlignment::Right);
    contentView()->addSubview(keyLabel);
    contentView()->addSubview(valueLabel);
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
}

// Fixed height: the texts are not measured, as neither label wraps.
platform::ui::Size ChatPropertyCell::sizeThatFits(platform::ui::Size size) const { return {size.width, kMinimumHeight}; }

void ChatPropertyCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    // Three paddings are set aside: before the name, between the labels and after the value. The
    // floor of 0 covers rows narrower than that.
    const double room = std::max(0.0, bounds.width() - 3 * kPadding);
    // With a room of 200 the name gets at most 120: one needing 150 is cut to 120 and leaves the
    // value 80, one needing 50 leaves it 150.
    const double keyWidth = std::min(keyLabel->sizeThatFits({}).width, room * kChatPropertyKeyShare);
    keyLabel->setFrame({kPadding, 0, keyWidth, bounds.height()});
    valueLabel->setFrame({2 * kPadding + keyWidth, 0, room - keyWidth, bounds.height()});
}

}  // namespace tandivo::chat
