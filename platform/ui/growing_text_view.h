#pragma once
// A text input that grows with its text, a line at a time, between a minimum and a maximum number of
// lines, and scrolls its text past the maximum. Its height is the inner text view's insets plus the lines
// × the line height, rounded up; the delegate hears it before it applies. Text set in code takes the new
// height too but reaches no editing delegate. Made with std::make_shared; main queue only.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/font.h"
#include "platform/ui/growing_text_view_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {

class TextView;

class GrowingTextView : public View {
public:
    GrowingTextView();
    ~GrowingTextView() override;

    std::shared_ptr<TextView> internalTextView() const { return inner_; }
    std::string text() const;
    void setText(std::string_view text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    Font font() const;
    void setFont(Font font);

    int minNumberOfLines() const { return minLines_; }
    void setMinNumberOfLines(int lines);
    int maxNumberOfLines() const { return maxLines_; }
    void setMaxNumberOfLines(int lines);
    // Kept for callers that animate the change themselves; the height always applies at once here.
    int64_t animationDurationMs() const { return animationDurationMs_; }
    void setAnimationDurationMs(int64_t ms) { animationDurationMs_ = ms; }

    void setDelegate(std::weak_ptr<GrowingTextViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The height n lines take.
    double heightForLines(int lines) const;
    // How many lines the text has at the current width (at least one).
    int textLines() const;
    // Measures the text again and takes the height it needs (telling the delegate when it changes).
    void refreshHeight();

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string kindName() const override { return "GrowingTextView"; }

private:
    class Forwarder;
    std::shared_ptr<GrowingTextViewDelegate> delegate() const { return delegate_.lock(); }

    std::shared_ptr<TextView> inner_;
    std::shared_ptr<Forwarder> forwarder_;
    std::weak_ptr<GrowingTextViewDelegate> delegate_;
    int minLines_ = 1;
    int maxLines_ = 3;
    int64_t animationDurationMs_ = 100;
};

}  // namespace platform::ui
