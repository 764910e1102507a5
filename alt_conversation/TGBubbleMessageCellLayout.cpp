/*
 * Prepares what a bubble cell draws: styled text, time and sender strings, bubble pictures and
 * frames. The message text is styled first, then setupRest builds the other parts and ends in
 * calculateLayout. The insets, maximumContentWidth and layOutText serve the measuring, and
 * placeBubble turns a finished bubble size into frames and the row height.
 */
#include "alt_conversation/TGBubbleMessageCellLayout.h"

#include <cmath>

#include "alt_conversation/TGTextLinePositionModifier.h"
#include "core/MyTD_Utils.h"
#include "platform/ui/fitting_size.h"
#include "platform/ui/simple_markdown_parser.h"

namespace tandivo {

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::StyledText;
using platform::ui::TextRange;

TGBubbleMessageCellLayout::TGBubbleMessageCellLayout(MyTD_Message message, double cellWidth,
                                                     std::weak_ptr<MyConversationCellActions> vc,
                                                     std::string className, std::string reuseIdentifier)
    : TGBaseMessageCellLayout(std::move(message), cellWidth, std::move(vc)), className_(std::move(className)) {
    MyTD_Utils::logCurrentMethod(className_ + ":initWithMessage");
    setReuseIdentifier(std::move(reuseIdentifier));
}

void TGBubbleMessageCellLayout::logStep(std::string_view step) const {
    MyTD_Utils::logCurrentMethod(className_ + ":" + std::string(step));
}

// The base font and colour cover the whole text before parsing, because setting them afterwards
// would wipe out the styles the parser adds.
void TGBubbleMessageCellLayout::setAttributedText(StyledText text) {
    const TextRange whole{0, text.length()};
    text.setFont(TGBubbleStyle::textFont(), whole);
    text.setColor(TGBubbleStyle::textColor(), whole);
    attributedText_ = std::move(text);
    // The parser works on a copy, so when it reports false the plainly styled text stays, whatever
    // was done to the copy.
    StyledText parsed = attributedText_;
    platform::ui::SimpleMarkdownParser parser;
    parser.linkTextColor = platform::ui::Color::blue();
    if (parser.parse(parsed)) attributedText_ = std::move(parsed);
}

// Brings the whole text to the bubble's text size but keeps each stretch's own font otherwise. It
// goes run by run: if characters 0 to 3 of 10 are bold and the rest regular, it sets {0, 4} and
// then {4, 6}.
void TGBubbleMessageCellLayout::applyTextSize() {
    const double size = TGBubbleStyle::textFont().size;
    const size_t length = attributedText_.length();
    for (size_t start = 0; start < length;) {
        // A character without a font takes the text font. It also ends the run before it, since an
        // empty optional equals no font.
        const platform::ui::Font font = attributedText_.fontAt(start).value_or(TGBubbleStyle::textFont());
        // Starting one past start makes each run at least one character long, so the loop always
        // advances.
        size_t end = start + 1;
        while (end < length && attributedText_.fontAt(end) == font) ++end;
        attributedText_.setFont(font.withSize(size), {start, end - start});
        start = end;
    }
}

// The order matters: setupBubbleImage reads hasTail_, and the frames come last, once the strings
// exist. calculateLayout is virtual, so calling this from the constructor of this class would not
// reach a derived override.
void TGBubbleMessageCellLayout::setupRest() {
    setupAttributedTime();
    setupAttributedUsername();
    setupHasTail();
    setupBubbleImage();
    calculateLayout();
}

void TGBubbleMessageCellLayout::setupAttributedTime() {
    logStep("setupAttributedTime");
    StyledText time(MyTD_Utils::timeFromNowToString(mytd_message().details.timestamp_creation_AsDate()));
    const TextRange whole{0, time.length()};
    time.setFont(TGBubbleStyle::timeFont(), whole);
    time.setColor(isOutgoing() ? TGBubbleStyle::outgoingTimeColor() : TGBubbleStyle::incomingTimeColor(), whole);
    attributedTime_ = std::move(time);
}

void TGBubbleMessageCellLayout::setupAttributedUsername() {
    logStep("setupAttributedUsername");
    StyledText name(mytd_message().details.sender_fullname);
    const TextRange whole{0, name.length()};
    name.setFont(TGBubbleStyle::usernameFont(), whole);
    name.setColor(TGBubbleStyle::usernameColor(), whole);
    attributedUsername_ = std::move(name);
}

void TGBubbleMessageCellLayout::setupBubbleImage() {
    logStep("setupBubbleImage");
    // The normal and highlighted pictures are chosen together, so both have the same side and
    // tail.
    if (isOutgoing()) {
        bubbleImage_ = hasTail_ ? TGBubbleStyle::fullOutgoingBubbleImage() : TGBubbleStyle::partialOutgoingBubbleImage();
        highlightBubbleImage_ = hasTail_ ? TGBubbleStyle::highlightFullOutgoingBubbleImage()
                                         : TGBubbleStyle::highlightPartialOutgoingBubbleImage();
    } else {
        bubbleImage_ = hasTail_ ? TGBubbleStyle::fullIncomingBubbleImage() : TGBubbleStyle::partialIncomingBubbleImage();
        highlightBubbleImage_ = hasTail_ ? TGBubbleStyle::highlightFullIncomingBubbleImage()
                                         : TGBubbleStyle::highlightPartialIncomingBubbleImage();
    }
}

// The wider inset is on the side of the cell the bubble sits at. Both directions add up to 25, so
// the content width does not depend on the sender.
double TGBubbleMessageCellLayout::leftInset() const { return isOutgoing() ? 10 : 15; }
double TGBubbleMessageCellLayout::rightInset() const { return isOutgoing() ? 15 : 10; }

double TGBubbleMessageCellLayout::usernameHeight(bool outgoing) const {
    // Only incoming messages outside "1_V_1" conversations get a sender line; a label frame of
    // zero height makes the cell hide the name.
    return !outgoing && mytd_message().details.conversation_type != "1_V_1" ? kUsernameHeight : 0;
}

double TGBubbleMessageCellLayout::maximumContentWidth(double left, double right) const {
    // Three quarters of the cell, rounded up, less the insets: a width of 375 gives 281.25, then
    // 282, and 257 after insets of 10 and 15.
    return std::ceil(width() * 0.75) - left - right;
}

// Lines wrap at width while the height stays open, so long text makes the bubble taller. The
// caller owns the modifier, which is set up before the text is laid out.
void TGBubbleMessageCellLayout::layOutText(double width, TGTextLinePositionModifier& modifier) {
    modifier.font = TGBubbleStyle::textFont();
    modifier.paddingTop = 2;
    modifier.paddingBottom = 2;
    platform::ui::TextContainer container({width, platform::ui::TextContainer::kUnbounded});
    container.setLinePositionModifier(&modifier);
    textLayout_ = platform::ui::RichTextLayout::make(container, attributedText_);
}

double TGBubbleMessageCellLayout::fittingWidth(const StyledText& text) {
    using platform::ui::TextContainer;
    // With no bound on either side nothing wraps, so this is the text's natural width.
    return platform::ui::fittingSize(text, {TextContainer::kUnbounded, TextContainer::kUnbounded}).width;
}

// Leaves an empty row of height 0 and drops the text layout, so nothing from an earlier
// calculation remains.
void TGBubbleMessageCellLayout::clearFrames() {
    setHeight(0);
    bubbleViewFrame_ = bubbleImageViewFrame_ = textLabelFrame_ = timeLabelFrame_ = usernameLabelFrame_ =
        deliveryStatusViewFrame_ = Rect{};
    textLayout_.reset();
}

void TGBubbleMessageCellLayout::placeBubble(Size size, bool outgoing) {
    // Outgoing bubbles are placed from the right edge: one 200 wide in a cell of 375 starts at 175
    // less the right margin.
    const double x = outgoing ? width() - bubbleViewMargin.right - size.width : bubbleViewMargin.left;
    bubbleViewFrame_ = {x, bubbleViewMargin.top, size.width, size.height};
    // The picture is a subview of the bubble view, so its frame starts at 0, 0 instead of
    // repeating the bubble's offset in the cell.
    bubbleImageViewFrame_ = {0, 0, size.width, size.height};
    setHeight(bubbleViewMargin.top + size.height + bubbleViewMargin.bottom);
}

}  // namespace tandivo
