#pragma once
// The one rule of texts cut with "…", which the screens follow and the screen checks hold every drawn text
// to. A text on one line may end in "…". A text of several lines shows whole, unless it stands for one a
// member reads whole elsewhere (a bar's title naming its screen, a card's or a row's title or preview of
// what a tap opens): such a text is a SummaryLabel, which shows its first lines and ends in "…" when the
// text needs more. Main queue only.
#include "platform/ui/label.h"

namespace platform::ui {

class SummaryLabel : public Label {
public:
    // The lines of a bar's or a header's title.
    static constexpr int kTitleLines = 2;

    explicit SummaryLabel(int lines = kTitleLines);

    // Takes as many lines as its height holds, at least one: a summary filling a row or a band. Call after
    // each new frame or font.
    void fitLinesToHeight();

    // Whether layout, which view drew, is cut as the rule allows (or not cut at all).
    static bool cutAllowed(const View& view, const TextLayout& layout);
};

}  // namespace platform::ui
