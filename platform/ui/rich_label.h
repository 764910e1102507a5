#pragma once
// Shows a RichTextLayout made elsewhere (off the main queue, before the label exists) exactly as laid out,
// its highlights behind their text, and reports a tap on a highlighted character with the text and the
// character's UTF-16 index. Taps elsewhere go on to the views behind. Main queue only.
#include <functional>
#include <optional>

#include "platform/ui/rich_text_layout.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class TextVerticalAlignment { Top, Center, Bottom };

class RichLabel : public View {
public:
    using HighlightTapAction = std::function<void(const StyledText& text, size_t characterIndex)>;

    RichLabel();

    const std::optional<RichTextLayout>& textLayout() const { return layout_; }
    void setTextLayout(std::optional<RichTextLayout> layout);
    TextVerticalAlignment verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(TextVerticalAlignment alignment) { verticalAlignment_ = alignment; }
    void setHighlightTapAction(HighlightTapAction action) { highlightTapAction_ = std::move(action); }

    // Where the layout's container starts in the bounds.
    Point layoutOrigin() const;
    bool handleTap(Point point) override;
    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override;
    std::string kindName() const override { return "RichLabel"; }
    void draw(Canvas& canvas) const override;

private:
    std::optional<RichTextLayout> layout_;
    TextVerticalAlignment verticalAlignment_ = TextVerticalAlignment::Center;
    HighlightTapAction highlightTapAction_;
};

}  // namespace platform::ui
