#pragma once
// The bar at the bottom of the conversation screen: the attach button, a growing text field and the send
// button. It grows with its text a line at a time up to 5 lines (7 in an area taller than 480 points) and
// then the text scrolls; it rides on the keyboard as its screen places it; it hands the trimmed text to its
// screen, which it holds weakly (the screen owns the view tree the bar is in).
// Made with create on the main queue; main queue only.
#include <limits>
#include <memory>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/growing_text_view_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class GrowingTextView;
class ImageView;
}  // namespace platform::ui

namespace tandivo {

class MyConversationChatViewController;

class MyConversationInput : public platform::ui::View, public platform::ui::GrowingTextViewDelegate {
public:
    static constexpr double kBaseHeight = 45;
    static constexpr double kGrowthSeconds = 0.3;
    static constexpr double kFieldLeft = 41;
    // Sizes closer than a float's precision are the same; a duration within a double's is none.
    static constexpr double kSizeEpsilon = std::numeric_limits<float>::epsilon();
    static constexpr double kDurationEpsilon = std::numeric_limits<double>::epsilon();

    // The bar for frame's width; the constructor is for create only.
    static std::shared_ptr<MyConversationInput> create(platform::ui::Rect frame);
    explicit MyConversationInput(platform::ui::Rect frame);

    std::weak_ptr<MyConversationChatViewController> conversationViewController;

    // The screen's placements: the area (the screen's table and bar) and the keyboard over it.
    void adjustForSize(platform::ui::Size size, double keyboardHeight, double duration, int animationCurve);
    void changeToSize(platform::ui::Size size, double keyboardHeight, double duration);
    void adjustForSize(platform::ui::Size size, double keyboardHeight, double duration, double inputFieldHeight,
                       int animationCurve);

    double heightForInputFieldHeight(double inputFieldHeight) const;
    static int maxNumberOfLinesForSize(platform::ui::Size size);
    void updateInputFieldLayout();

    // The send button shows, enabled, exactly while the field holds any character, whitespace included.
    void toggleSendButtonEnabled();
    void clearInputField();
    void setText(const std::string& text);
    void endInputting(bool animated);

    void didTapSendButton();
    // The screen's attach choices.
    void didTapAttachButton();

    std::shared_ptr<platform::ui::GrowingTextView> inputField() const { return inputField_; }
    std::shared_ptr<platform::ui::Button> sendButton() const { return sendButton_; }
    std::shared_ptr<platform::ui::Button> attachButton() const { return attachButton_; }
    double sendButtonWidth() const { return sendButtonWidth_; }
    platform::ui::Size parentSize() const { return parentSize_; }
    double keyboardHeight() const { return keyboardHeight_; }

    void willChangeHeight(platform::ui::GrowingTextView&, double height) override;
    void didChange(platform::ui::GrowingTextView&) override;

    void layoutSubviews() override;
    std::string kindName() const override { return "MyConversationInput"; }

private:
    // The bar's frame for the area, keyboard and field height last given.
    platform::ui::Rect frameFor(platform::ui::Size size, double keyboardHeight, double inputFieldHeight) const;

    platform::ui::EdgeInsets inputFieldInsets_{9, kFieldLeft, 8, 0};
    platform::ui::EdgeInsets inputFieldInternalEdgeInsets_{-3.5, 0, 0, 0};
    double sendButtonWidth_ = 0;
    platform::ui::Size parentSize_;
    platform::ui::Size messageAreaSize_;
    double keyboardHeight_ = 0;

    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::View> stripeLayer_;
    std::shared_ptr<platform::ui::ImageView> fieldBackground_;
    std::shared_ptr<platform::ui::View> inputFieldClippingContainer_;
    std::shared_ptr<platform::ui::GrowingTextView> inputField_;
    std::shared_ptr<platform::ui::Button> sendButton_;
    std::shared_ptr<platform::ui::Button> attachButton_;
};

}  // namespace tandivo
