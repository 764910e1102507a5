/*
 * Computes the frames of a picture bubble from the stored thumbnail size, the caption, the
 * sender's name and the time. The constructor stores the caption first, because calculateLayout
 * reads it. The picture's size is settled before the caption is laid out, since the caption wraps
 * at the picture's width, and the bubble's size then follows from both.
 */
#include "alt_conversation/TGMediaImageMessageCellLayout.h"

#include <algorithm>
#include <cmath>

#include "alt_conversation/TGMediaImageTextLinePositionModifier.h"

namespace tandivo {
namespace {

// The thumbnail's side as stored, in single precision; a side that is not a positive finite number
// counts as unknown (0), so the picture gets the small square instead of a ratio of infinity or NaN.
float thumbnailSide(double stored) {
    const auto side = static_cast<float>(stored);
    return std::isfinite(side) && side > 0 ? side : 0.0F;
}

}  // namespace

TGMediaImageMessageCellLayout::TGMediaImageMessageCellLayout(MyTD_Message message, double cellWidth,
                                                             std::weak_ptr<MyConversationCellActions> vc)
    : TGBubbleMessageCellLayout(std::move(message), cellWidth, std::move(vc), "TGMediaImageMessageCellLayout",
                                "TGMediaImageMessageCell") {
    setupAttributedText();
    setupRest();
}

void TGMediaImageMessageCellLayout::setupAttributedText() {
    logStep("setupAttributedText");
    setAttributedText(platform::ui::StyledText(mytd_message().media.caption));
}

void TGMediaImageMessageCellLayout::calculateLayout() {
    logStep("calculateLayout");
    clearFrames();
    thumbnailImageViewFrame_ = {};
    applyTextSize();

    float tw0 = thumbnailSide(mytd_message().media.thumbnail_width);
    float th0 = thumbnailSide(mytd_message().media.thumbnail_height);
    // One unknown side makes both unknown, which keeps the ratio finite: 300 x 0 becomes 0 x 0
    // with ratio 1, and so a 200 x 200 square.
    if (tw0 == 0 || th0 == 0) tw0 = th0 = 0;
    const double ratio = tw0 > 0 ? static_cast<double>(tw0) / th0 : 1.0;
    // Both sides must be under the limit: 100 x 150 is given a 200 x 200 frame, while 300 x 100
    // keeps its own size.
    const bool small = tw0 < kSmallThumbnailSide && th0 < kSmallThumbnailSide;
    const double wantedW = small ? kSmallThumbnailSide : tw0;
    const double wantedH = small ? kSmallThumbnailSide : th0;

    const bool out = isOutgoing();
    const double left = leftInset();
    const double right = rightInset();
    const auto mw = static_cast<float>(maximumContentWidth(left, right));
    const double timeWidth = fittingWidth(attributedTime());
    const double st = out ? kStatusSide : 0;
    const double uh = usernameHeight(out);
    const double uw = uh > 0 ? fittingWidth(attributedUsername()) : 0;
    const double unameW = std::min(uw, static_cast<double>(mw));

    double w1 = wantedW;
    double h1 = wantedH;
    // Too wide a picture is scaled down by its ratio: 400 x 300 with 240 available becomes 240 x
    // 180.
    if (wantedW > mw) {
        w1 = mw;
        h1 = mw / ratio;
    }
    // A picture narrower than the sender's name is widened to the name, and its height grows by
    // the same ratio: 100 x 200 under a name 120 wide becomes 120 x 240. The name is already
    // capped at the available width, so this can't exceed it.
    const double imgW = w1 < unameW ? unameW : w1;
    const double imgH = w1 < unameW ? unameW / ratio : h1;

    double capW = 0;
    double capH = 0;
    if (attributedText_.length() > 0) {
        // The same modifier places the caption's rows and gives their height, so the two agree.
        TGMediaImageTextLinePositionModifier modifier;
        layOutText(imgW, modifier);
        if (textLayout_) {
            capW = std::ceil(textLayout_->boundingSize().width);
            capH = std::ceil(modifier.heightForLineCount(textLayout_->rowCount()));
        }
    }

    usernameLabelFrame_ = {left, bubbleViewMargin.top, unameW, uh};
    const double bw = left + imgW + 8 + right;
    const double bh = uh + imgH + 8 + 8 + kTimeHeight + capH;
    placeBubble({bw, bh}, out);
    thumbnailImageViewFrame_ = {left, uh + 8, imgW, imgH};
    textLabelFrame_ = {left, uh + 8 + imgH, capW, capH};
    // Placed from the right edge: the status ends 4 short of the right inset, with 4 between it
    // and the time. For an incoming message st is 0 and the time ends 8 short.
    const double tx = bw - right - st - 8 - timeWidth;
    // This puts the time 4 below the caption and 4 above the bubble's bottom.
    const double ty = bh - kTimeHeight - 4;
    timeLabelFrame_ = {tx, ty, timeWidth, kTimeHeight};
    deliveryStatusViewFrame_ = {tx + timeWidth + 4, ty, st, st};
}

}  // namespace tandivo
