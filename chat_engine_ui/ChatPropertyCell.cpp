#include "chat_engine_ui/ChatPropertyCell.h"

#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

constexpr double kKeyShare = 0.4;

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

platform::ui::Size ChatPropertyCell::sizeThatFits(platform::ui::Size size) const { return {size.width, kMinimumHeight}; }

void ChatPropertyCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect bounds = contentView()->bounds();
    const double keyWidth = (bounds.width() - 3 * kPadding) * kKeyShare;
    keyLabel->setFrame({kPadding, 0, keyWidth, bounds.height()});
    valueLabel->setFrame({2 * kPadding + keyWidth, 0, bounds.width() - 3 * kPadding - keyWidth, bounds.height()});
}

}  // namespace tandivo::chat
