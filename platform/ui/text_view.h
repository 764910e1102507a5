#pragma once
// A multi-line text input (or, not editable, a block of text): wraps to its width and reports the user's
// edits to its delegate. Its text sits inside the text container inset, with the line fragment padding on
// both sides of every line; text taller than the view scrolls (contentOffsetY). Main queue only.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/delegating_text_input.h"
#include "platform/ui/link_detector.h"
#include "platform/ui/rich_text_layout.h"
#include "platform/ui/text_run.h"
#include "platform/ui/text_view_delegate.h"

namespace platform::ui {

class TextView : public DelegatingTextInput<TextView, TextViewDelegate> {
public:
    TextView();

    bool editable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    EdgeInsets textContainerInset() const { return containerInset_; }
    void setTextContainerInset(EdgeInsets insets);
    double lineFragmentPadding() const { return lineFragmentPadding_; }
    void setLineFragmentPadding(double padding);
    // Where the text's lines start: the container inset plus the padding left and right.
    EdgeInsets textInsets() const;

    // The height of the whole text with its insets, and how far it is scrolled up.
    double contentHeight() const;
    double contentOffsetY() const { return contentOffsetY_; }
    void setContentOffsetY(double offset);
    // Scrolls the last line into view.
    void scrollToEnd();

    // Shows styled text measured elsewhere exactly as it was laid out (its fonts, colours, highlights,
    // links and line places) instead of laying out its own; the view's text becomes the layout's, and the
    // addresses detected in it then take the tint colour. Setting other text, or nullopt, goes back to plain text.
    void setTextLayout(std::optional<RichTextLayout> layout);

    // When on, the addresses LinkDetector finds are drawn in the tint colour and, while the view is not
    // editable, a tap on one asks the delegate and a yes opens it through the Application. Off by default.
    bool detectsLinks() const { return detectsLinks_; }
    void setDetectsLinks(bool detects) { detectsLinks_ = detects; }
    // The addresses shown as links (none while detection is off or the entry is secure), with the links
    // the shown layout's text carries.
    std::vector<DetectedLink> links() const;
    // Where the character at a UTF-16 index is drawn, in bounds coordinates, when it is.
    std::optional<Rect> characterRect(size_t index) const;
    bool handleTap(Point point) override;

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
    TextLayout layoutIn(double width) const;
    // Where the lines start, scrolled, in bounds coordinates.
    Rect textBox() const;
    std::vector<TextRun> shownRuns() const;
    // The layout given, while the text is still its own.
    const RichTextLayout* shownLayout() const;

    bool editable_ = true;
    bool detectsLinks_ = false;
    EdgeInsets containerInset_{8, 0, 8, 0};
    double lineFragmentPadding_ = 5;
    double contentOffsetY_ = 0;
    std::optional<RichTextLayout> layout_;
};

}  // namespace platform::ui
