#pragma once
// The conversation screen's input bar: a growing text field on a rounded background, the attach button on
// the left and, on the right, the send button that takes the microphone's place while there is text. The
// field grows with its text up to a line cap that depends on the container's height, and the bar grows
// with it, riding on the keyboard. Made by the chat base at the container's bottom; main queue only.
#include <memory>
#include <string>

#include "alt_conversation/TGChatInputTextPanelDelegate.h"
#include "platform/ui/chat_input_panel.h"
#include "platform/ui/growing_text_view_delegate.h"

namespace platform::ui {
class Button;
class GrowingTextView;
class ImageView;
}  // namespace platform::ui

namespace tandivo {

class TGChatInputTextPanel : public platform::ui::ChatInputPanel, public platform::ui::GrowingTextViewDelegate {
public:
    static constexpr double kBaseHeight = 45;
    static constexpr double kSendButtonMaxWidth = 150;
    static constexpr double kAttachButtonWidth = 40;
    static constexpr int64_t kGrowMs = 300;
    static constexpr platform::ui::EdgeInsets inputFieldInsets{9, 41, 8, 0};
    static constexpr platform::ui::EdgeInsets inputFieldInternalEdgeInsets{-3.5, 0, 0, 0};

    // Builds the views; call setUp once the panel is shared (the field's delegate is held weakly).
    explicit TGChatInputTextPanel(platform::ui::Rect frame);
    void setUp();

    std::shared_ptr<TGChatInputTextPanelDelegate> conversationViewController() const { return screen_.lock(); }
    void setConversationViewController(std::weak_ptr<TGChatInputTextPanelDelegate> screen) {
        screen_ = std::move(screen);
    }

    std::shared_ptr<platform::ui::GrowingTextView> inputField() const { return inputField_; }
    std::shared_ptr<platform::ui::Button> sendButton() const { return sendButton_; }
    std::shared_ptr<platform::ui::Button> attachButton() const { return attachButton_; }
    std::shared_ptr<platform::ui::Button> micButton() const { return micButton_; }
    std::shared_ptr<platform::ui::ImageView> fieldBackground() const { return fieldBackground_; }
    double sendButtonWidth() const { return sendButtonWidth_; }

    // The send title's width in the button's font plus 8, at most 150.
    static double sendButtonWidthFor(const std::string& title);
    // The panel's height for a field height: max(45, field height + 9).
    static double heightForInputFieldHeight(double fieldHeight);
    // The field's line cap for a container: 3 up to 320 points high, 5 up to 480, else 7.
    static int maxNumberOfLinesForSize(platform::ui::Size size);

    void toggleSendButtonEnabled();
    // Empties the field, takes its one-line height and shows the microphone.
    void clearInputField();
    // The field's text, measured again; the buttons stay as they are.
    void setText(const std::string& text);
    void didTapSendButton();
    void didTapAttachButton();

    void sizeOrKeyboardChanged(platform::ui::Size size, double keyboardHeight, int64_t durationMs, int curve) override;
    void sizeChanged(platform::ui::Size size, double keyboardHeight, int64_t durationMs) override;
    void endInput(bool animated) override;
    void adjustForSize(platform::ui::Size size, double keyboardHeight, int64_t durationMs, double inputFieldHeight,
                       int curve);
    // Lays the field out again for the container's width, keeping its caret and selection.
    void updateInputFieldLayout();

    void willChangeHeight(platform::ui::GrowingTextView&, double height) override;
    void didChange(platform::ui::GrowingTextView&) override { toggleSendButtonEnabled(); }

    void layoutSubviews() override;
    std::string kindName() const override { return "TGChatInputTextPanel"; }

private:
    std::shared_ptr<platform::ui::View> backgroundView_;
    std::shared_ptr<platform::ui::View> stripe_;
    std::shared_ptr<platform::ui::ImageView> fieldBackground_;
    std::shared_ptr<platform::ui::View> inputFieldClippingContainer_;
    std::shared_ptr<platform::ui::GrowingTextView> inputField_;
    std::shared_ptr<platform::ui::Button> sendButton_;
    std::shared_ptr<platform::ui::Button> attachButton_;
    std::shared_ptr<platform::ui::Button> micButton_;
    std::weak_ptr<TGChatInputTextPanelDelegate> screen_;
    double sendButtonWidth_ = 0;
    double keyboardHeight_ = 0;
    platform::ui::Size parentSize_;
    platform::ui::Size messageAreaSize_;
};

}  // namespace tandivo
