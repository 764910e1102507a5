/*
 * Fills and lays out a row that shows a time and a text in one centred, rounded label. setMessage
 * stores the message, sets the label's text and asks for a new layout. Both sizeThatFits and
 * layoutSubviews take their geometry from textFrame, so the height given for a width matches the
 * frame the label later gets at that width.
 */
#include "messaging_ui/MyMessage_System_TableViewCell.h"

#include <algorithm>

#include "messaging_ui/MyMessageBaseCell.h"
#include "platform/foundation/format.h"
#include "platform/runtime/device.h"
#include "platform/ui/label.h"

namespace tandivo {

namespace {

constexpr double kGap = 4;

}  // namespace

MyMessage_System_TableViewCell::MyMessage_System_TableViewCell() : textView_(std::make_shared<platform::ui::Label>()) {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    // The conversation's background shows between the bubbles.
    setBackgroundColor(platform::ui::Color::clear());
    contentView()->setBackgroundColor(platform::ui::Color::clear());
    textView_->setIdentifier("textView");
    textView_->setFont(platform::ui::Font::system(13));
    // With no line limit the label can wrap, and textFrame's measured height grows with it.
    textView_->setNumberOfLines(0);
    textView_->setAlignment(platform::ui::TextAlignment::Center);
    textView_->setBackgroundColor(platform::ui::Color::rgb(0xE1EEF3));
    textView_->setCornerRadius(kCornerRadius);
    textView_->setClipsToBounds(true);
    contentView()->addSubview(textView_);
}

void MyMessage_System_TableViewCell::setMessage(const MyTD_Message& message) {
    platform::assertMainQueue("MyMessage_System_TableViewCell::setMessage");
    message_ = message;
    textView_->setText(platform::format("%@\n%@", {MyMessageBaseCell::timeText(message), message.details.text}));
    setNeedsLayout();
}

platform::ui::Rect MyMessage_System_TableViewCell::textFrame(double width) const {
    // The box takes at most 80% of the row, but that limit never drops below 60: a row of 320
    // allows 256, while a row of 70 would give 56 and so allows 60. The text is measured inside
    // the padding with a practically unlimited height, and a short text shrinks the box to its own
    // width.
    const double widest = std::max(60.0, width * 0.8);
    const platform::ui::Size text = textView_->sizeThatFits({widest - 2 * kPadding, 1e9});
    const double boxWidth = std::min(widest, text.width + 2 * kPadding);
    return {(width - boxWidth) / 2, kGap, boxWidth, text.height + 2 * kPadding};
}

platform::ui::Size MyMessage_System_TableViewCell::sizeThatFits(platform::ui::Size size) const {
    return {size.width, textFrame(size.width).height() + 2 * kGap};
}

void MyMessage_System_TableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    textView_->setFrame(textFrame(bounds().width()));
}

}  // namespace tandivo
