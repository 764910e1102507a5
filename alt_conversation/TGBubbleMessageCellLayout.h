#pragma once
// What the text and image bubbles share: their styled texts (body or caption, sender line, time), the
// bubble pictures, the text's layout and the frames of the bubble's parts, in the bubble's coordinates.
// A kind sets its texts up once, then calculateLayout recomputes every frame from them. Built on the
// screen's layout queue, then read on the main queue.
#include <optional>
#include <string>

#include "alt_conversation/TGBaseMessageCellLayout.h"
#include "alt_conversation/TGBubbleStyle.h"
#include "platform/ui/rich_text_layout.h"
#include "platform/ui/styled_text.h"

namespace tandivo {

class TGTextLinePositionModifier;

class TGBubbleMessageCellLayout : public TGBaseMessageCellLayout {
public:
    // The status view's side, and the sender line's height in a group.
    static constexpr double kStatusSide = 15;
    static constexpr double kUsernameHeight = 18;
    static constexpr double kTimeHeight = 15;

    const platform::ui::StyledText& attributedText() const { return attributedText_; }
    const platform::ui::StyledText& attributedUsername() const { return attributedUsername_; }
    const platform::ui::StyledText& attributedTime() const { return attributedTime_; }
    bool hasTail() const { return hasTail_; }
    const TGBubbleStyle::Picture& bubbleImage() const { return bubbleImage_; }
    const TGBubbleStyle::Picture& highlightBubbleImage() const { return highlightBubbleImage_; }
    const std::optional<platform::ui::RichTextLayout>& textLayout() const { return textLayout_; }

    platform::ui::Rect bubbleImageViewFrame() const { return bubbleImageViewFrame_; }
    platform::ui::Rect textLabelFrame() const { return textLabelFrame_; }
    platform::ui::Rect timeLabelFrame() const { return timeLabelFrame_; }
    platform::ui::Rect usernameLabelFrame() const { return usernameLabelFrame_; }
    platform::ui::Rect deliveryStatusViewFrame() const { return deliveryStatusViewFrame_; }

protected:
    // className names the kind in the trace labels ("TGTextMessageCellLayout:setupAttributedTime").
    TGBubbleMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc,
                              std::string className, std::string reuseIdentifier);

    // text in the body font and colour, then through the markdown pass (kept only when it changed
    // something).
    void setAttributedText(platform::ui::StyledText text);
    // The body text at the member's current text size; bold and italic stretches stay bold and italic.
    void applyTextSize();
    // The rest of the set-up, shared by both kinds, then calculateLayout.
    void setupRest();
    void logStep(std::string_view step) const;

    // Horizontal insets of the bubble's content: the tail's side is the wider one.
    double leftInset() const;
    double rightInset() const;
    // The sender line's height: only others' messages in a group carry one.
    double usernameHeight(bool outgoing) const;
    // The widest the content may be, for this layout's width.
    double maximumContentWidth(double left, double right) const;
    void clearFrames();
    // Lays attributedText_ out at width with modifier (given the body font and paddings of 2) as
    // textLayout_; none when the width leaves no room.
    void layOutText(double width, TGTextLinePositionModifier& modifier);
    // The width text needs on one unbounded line, in whole points.
    static double fittingWidth(const platform::ui::StyledText& text);
    // Places the bubble of size in the cell (right when outgoing) and sets the height.
    void placeBubble(platform::ui::Size size, bool outgoing);

    platform::ui::StyledText attributedText_;
    std::optional<platform::ui::RichTextLayout> textLayout_;
    platform::ui::Rect bubbleImageViewFrame_;
    platform::ui::Rect textLabelFrame_;
    platform::ui::Rect timeLabelFrame_;
    platform::ui::Rect usernameLabelFrame_;
    platform::ui::Rect deliveryStatusViewFrame_;

private:
    void setupAttributedTime();
    void setupAttributedUsername();
    void setupHasTail() { hasTail_ = true; }
    void setupBubbleImage();

    std::string className_;
    platform::ui::StyledText attributedUsername_;
    platform::ui::StyledText attributedTime_;
    bool hasTail_ = false;
    TGBubbleStyle::Picture bubbleImage_;
    TGBubbleStyle::Picture highlightBubbleImage_;
};

}  // namespace tandivo
