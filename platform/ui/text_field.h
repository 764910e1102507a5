#pragma once
// A one-line text input: a border style, a clear button while editing, and a delegate for the user's
// edits and the return key. Main queue only.
#include <memory>

#include "platform/ui/text_field_delegate.h"
#include "platform/ui/delegating_text_input.h"

namespace platform::ui {

class TextField : public DelegatingTextInput<TextField, TextFieldDelegate> {
public:
    enum class BorderStyle { None, Line, RoundedRect };

    TextField();

    BorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(BorderStyle style) { borderStyle_ = style; }
    bool clearButtonWhileEditing() const { return clearButtonWhileEditing_; }
    void setClearButtonWhileEditing(bool shows) { clearButtonWhileEditing_ = shows; }

    void pressReturn() override;
    Size sizeThatFits(Size size) const override;
    std::string kindName() const override { return "TextField"; }
    void draw(Canvas& canvas) const override;

protected:
    bool shouldChangeText(TextRange range, const std::u16string& replacement) override;
    void textDidChange() override;

private:
    BorderStyle borderStyle_ = BorderStyle::None;
    bool clearButtonWhileEditing_ = false;
};

}  // namespace platform::ui
