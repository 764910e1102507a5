/*
 * Holds the text as UTF-16 and sends keyboard edits down one path: insertText and deleteBackward
 * both end in replace, which asks shouldChangeText, edits, moves the caret, then reports the
 * change. setText skips the asking and reporting. Focus changes call the subclass hook before the
 * matching control event goes out.
 */
#include "platform/ui/text_input.h"

#include "platform/runtime/device.h"
#include "platform/ui/utf16.h"

namespace platform::ui {

TextInput::TextInput() = default;

std::string TextInput::text() const { return utf16::toUtf8(text_); }

void TextInput::setText(std::string_view text) {
    assertMainQueue("TextInput::setText");
    text_ = utf16::fromUtf8(text);
    selection_ = {text_.size(), 0};
}

void TextInput::setFont(Font font) {
    assertMainQueue("TextInput::setFont");
    font_ = font;
    setNeedsLayout();
}

void TextInput::setSelectedRange(TextRange range) {
    assertMainQueue("TextInput::setSelectedRange");
    selection_ = utf16::wholeCodePoints(text_, range);
}

bool TextInput::replace(TextRange range, std::u16string_view replacement) {
    assertMainQueue("TextInput::replace");
    // The hooks and actions below may release the last outside owner.
    auto self = shared_from_this();
    const TextRange whole = utf16::wholeCodePoints(text_, range);
    // Copied first, as the view might point into text that the hook changes.
    const std::u16string inserted(replacement);
    if (!shouldChangeText(whole, inserted)) return false;
    // The delegate may have changed the text itself; the edit applies to what is there now.
    const TextRange target = utf16::wholeCodePoints(text_, whole);
    text_.replace(target.location, target.length, inserted);
    // Replacing two units at 1 in "abcd" with "X" gives "aXd" and the caret at 2.
    selection_ = {target.location + inserted.size(), 0};
    textDidChange();
    sendActions(ControlEvent::EditingChanged);
    return true;
}

bool TextInput::insertText(std::string_view utf8) { return replace(selection_, utf16::fromUtf8(utf8)); }

bool TextInput::deleteBackward() {
    if (selection_.length > 0) return replace(selection_, u"");
    if (selection_.location == 0) return false;
    // A surrogate pair goes as a whole: with the caret at 2 behind one, the start is 0.
    const size_t start = utf16::previousCodePointStart(text_, selection_.location);
    return replace({start, selection_.location - start}, u"");
}

bool TextInput::canBecomeFirstResponder() { return enabled() && shouldBeginEditing(); }

void TextInput::tapped() { becomeFirstResponder(); }

void TextInput::didBecomeFirstResponder() {
    didBeginEditing();
    sendActions(ControlEvent::EditingDidBegin);
}

void TextInput::didResignFirstResponder() {
    didEndEditing();
    sendActions(ControlEvent::EditingDidEnd);
}

std::string TextInput::shownText() const {
    if (!secure_) return text();
    std::string bullets;
    // One bullet per code point, so a letter and a surrogate pair, three units, show two.
    for (size_t i = 0; i < utf16::codePoints(text()).size(); ++i) bullets += "•";
    return bullets;
}

std::string TextInput::dumpDetails() const {
    std::string details = Control::dumpDetails();
    if (text_.empty() && !placeholder_.empty()) details += " placeholder \"" + placeholder_ + "\"";
    if (isFirstResponder()) details += " focused";
    return details;
}

}  // namespace platform::ui
