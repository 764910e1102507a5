#pragma once
// Text that people read: plain text in one font and colour, or styled runs; alignment, a line limit and a
// line break mode, measured by TextMetric and drawn vertically centred. Not interactive by default. Main
// queue only.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/styled_text.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/text_run.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Label : public View {
public:
    Label();
    explicit Label(std::string text);

    // The text, UTF-8 (the runs joined for styled text). Setting it drops any styled runs or styled text.
    std::string text() const;
    void setText(std::string text);
    const std::optional<std::vector<TextRun>>& styledText() const { return styled_; }
    void setStyledText(std::vector<TextRun> runs);
    // Text with attributes over UTF-16 ranges; what it leaves unset comes from the label's font and colour.
    const std::optional<StyledText>& attributedText() const { return attributed_; }
    void setAttributedText(StyledText text);
    // The runs drawn: the styled runs, or the plain text as one run.
    std::vector<TextRun> runs() const;

    Font font() const { return font_; }
    void setFont(Font font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment) { alignment_ = alignment; }
    // 0: as many lines as the text needs. The default is 1.
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    LineBreak lineBreak() const { return lineBreak_; }
    void setLineBreak(LineBreak mode);
    // Below 1, a text that would be cut (or, on more than one line, be higher than the box) is drawn smaller,
    // down to this share of its font sizes, before it is cut. The default is 1: never smaller.
    double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);

    // The text laid out in the current width, at the size it is drawn.
    TextLayout textLayout() const;
    // The runs at the size they are drawn in the current box (smaller than runs() only when shrunk to fit).
    std::vector<TextRun> shownRuns() const;
    // The UTF-16 index of the character under point when the text is laid out from the top left of a box
    // of that size with this label's lines and break mode (see TextLayout::characterIndexAt).
    std::optional<size_t> characterIndex(Point point, Size box) const;
    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return text(); }
    std::string kindName() const override { return "Label"; }
    void draw(Canvas& canvas) const override;

private:
    std::string text_;
    std::optional<std::vector<TextRun>> styled_;
    std::optional<StyledText> attributed_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreak lineBreak_ = LineBreak::TruncateTail;
    double minimumScaleFactor_ = 1;
};

}  // namespace platform::ui
