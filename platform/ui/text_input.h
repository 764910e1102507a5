#pragma once
// What text fields, text views and search bars share: text held as UTF-16 (the units delegates count in),
// a selection that never splits a surrogate pair, a placeholder, font and colours, and the keyboard's
// edits. A user edit is asked of the delegate first and refused whole when it says no; programmatic
// changes (setText) never reach the delegate. Main queue only.
#include <string>
#include <string_view>

#include "platform/ui/control.h"
#include "platform/ui/font.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_range.h"

namespace platform::ui {

class TextInput : public Control {
public:
    TextInput();

    std::string text() const;
    // Programmatic: no delegate, no change event; the caret goes to the end.
    void setText(std::string_view text);
    const std::u16string& textUtf16() const { return text_; }
    size_t length() const { return text_.size(); }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
    Font font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color) { textColor_ = color; }
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment) { alignment_ = alignment; }
    bool secureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }

    TextRange selectedRange() const { return selection_; }
    // Clamped to the text and widened to whole code points.
    void setSelectedRange(TextRange range);

    // The keyboard's edits. Each answers whether the text changed.
    bool replace(TextRange range, std::u16string_view replacement);
    bool insertText(std::string_view utf8);
    bool deleteBackward();
    // The return key: a line end in a text view, the delegate's question in fields and search bars.
    virtual void pressReturn() = 0;

    bool canBecomeFirstResponder() override;
    // Secure entry shows bullets.
    std::string displayedText() const override { return shownText(); }
    std::string dumpDetails() const override;

protected:
    // The delegate's part, answered by each kind of input.
    virtual bool shouldBeginEditing() { return true; }
    virtual bool shouldChangeText(TextRange, const std::u16string&) { return true; }
    virtual void textDidChange() {}
    virtual void didBeginEditing() {}
    virtual void didEndEditing() {}

    void tapped() override;
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    // The text as drawn: bullets for secure entry.
    std::string shownText() const;

private:
    std::u16string text_;
    std::string placeholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool secure_ = false;
    TextRange selection_;
};

}  // namespace platform::ui
