#pragma once
// A multi-line text input (or, not editable, a block of text): wraps to its width and reports the user's
// edits to its delegate. Main queue only.
#include <memory>

#include "platform/ui/delegating_text_input.h"
#include "platform/ui/text_view_delegate.h"

namespace platform::ui {

class TextView : public DelegatingTextInput<TextView, TextViewDelegate> {
public:
    TextView();

    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    EdgeInsets textInsets() const { return {8, 5, 8, 5}; }

    // Inserts "\n" at the selection, asked of the delegate like any other character.
    void pressReturn() override;
    bool canBecomeFirstResponder() override;
    Size sizeThatFits(Size size) const override;
    std::string kindName() const override { return "TextView"; }
    void draw(Canvas& canvas) const override;

protected:
    bool shouldChangeText(TextRange range, const std::u16string& replacement) override;
    void textDidChange() override;

private:
    bool editable_ = true;
};

}  // namespace platform::ui
