/*
 * Computes the frames of a text bubble, with the sender's name on top, the text below it and the
 * time row at the bottom. The constructor styles the text before the rest is set up, because
 * calculateLayout measures it. The width is settled first, as the widest of text, name and time
 * row within the limit, and the heights are then added up downwards.
 */
#include "alt_conversation/TGTextMessageCellLayout.h"

#include <algorithm>
#include <cmath>

#include "alt_conversation/TGTextLinePositionModifier.h"
#include "platform/ui/text_highlight.h"

namespace tandivo {

using platform::ui::StyledText;
using platform::ui::TextRange;

TGTextMessageCellLayout::TGTextMessageCellLayout(MyTD_Message message, double cellWidth,
                                                 std::weak_ptr<MyConversationCellActions> vc)
    : TGBubbleMessageCellLayout(std::move(message), cellWidth, std::move(vc), "TGTextMessageCellLayout",
                                "TGTextMessageCell") {
    setupAttributedText();
    setupRest();
}

void TGTextMessageCellLayout::setupAttributedText() {
    logStep("setupAttributedText");
    const std::string& body = mytd_message().details.text;
    StyledText text(body);
    setAttributedText(std::move(text));
    // Only the exact body matches; "Start" or "start now" stays plain text. The styling goes onto
    // attributedText_, so it must follow setAttributedText, which stores it.
    if (body == "start") {
        // The one command a member may tap in a message: the screen runs it through its link call.
        const TextRange whole{0, attributedText_.length()};
        attributedText_.setColor(TGBubbleStyle::linkColor(), whole);
        platform::ui::TextHighlight highlight;
        highlight.borderInsets = {-2, 0, -2, 0};
        highlight.cornerRadius = 2;
        highlight.fill = TGBubbleStyle::linkBackgroundColor();
        highlight.userInfo = {{"command", body}};
        attributedText_.setHighlight(highlight, whole);
    }
}

void TGTextMessageCellLayout::calculateLayout() {
    logStep("calculateLayout");
    clearFrames();
    // An empty message ends here, with its frames already cleared.
    if (attributedText_.length() == 0) return;
    applyTextSize();

    const bool out = isOutgoing();
    const double timeWidth = fittingWidth(attributedTime());
    const double uh = usernameHeight(out);
    // A name that takes no height is not measured and so can't widen the bubble.
    const double uw = uh > 0 ? fittingWidth(attributedUsername()) : 0;
    const double left = leftInset();
    const double right = rightInset();
    const double mw = maximumContentWidth(left, right);

    TGTextLinePositionModifier modifier;
    layOutText(mw, modifier);
    // Without a text layout there are no rows to measure, and the frames stay cleared.
    if (!textLayout_) return;

    const double tbw = std::ceil(textLayout_->boundingSize().width);
    const double st = out ? kStatusSide : 0;
    const double unameW = std::min(uw, mw);
    usernameLabelFrame_ = {left, bubbleViewMargin.top, unameW, uh};

    double tw = std::max(tbw, unameW);
    // Keeps a short text from squeezing the time row: with text 30 wide, no name, a time of 40 and
    // a status of 15, the width becomes 67, and the time starts 8 right of the left inset.
    tw = std::max(tw, timeWidth + 8 + 4 + st);
    // The limit is applied last, so it wins over the time row's minimum.
    tw = std::min(tw, mw);
    // The height comes from the row count through the modifier that placed the rows, not from the
    // glyphs' bounds.
    const double th = std::ceil(modifier.heightForLineCount(textLayout_->rowCount()));
    textLabelFrame_ = {left, uh + 8, tw, th};

    const double bw = left + tw + right;
    // Mirrors the width above: an outgoing status ends exactly at the right inset, and an incoming
    // time, with st 0, ends 4 before it.
    const double tx = bw - right - st - 4 - timeWidth;
    const double ty = uh + th + 8 + 4;
    timeLabelFrame_ = {tx, ty, timeWidth, kTimeHeight};
    deliveryStatusViewFrame_ = {tx + timeWidth + 4, ty, st, st};
    // The height is the time row's top plus its own height and 8 below it, so a change to ty must
    // be repeated here.
    placeBubble({bw, uh + th + 8 + 4 + kTimeHeight + 8}, out);
}

}  // namespace tandivo
