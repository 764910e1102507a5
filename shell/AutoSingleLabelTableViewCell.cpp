/*
 * Sets the cell's label to wrap by words with no line limit, which is what 0 lines means, and
 * forwards new text to it.
 */
#include "shell/AutoSingleLabelTableViewCell.h"

#include "platform/ui/label.h"

namespace tandivo {

AutoSingleLabelTableViewCell::AutoSingleLabelTableViewCell() {
    myLabel()->setIdentifier("myLabel");
    myLabel()->setNumberOfLines(0);
    myLabel()->setLineBreak(platform::ui::LineBreak::WordWrap);
}

void AutoSingleLabelTableViewCell::setMyLabelText(const std::string& text) { myLabel()->setText(text); }

}  // namespace tandivo
