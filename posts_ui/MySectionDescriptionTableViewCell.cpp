/*
 * Sets up the cell's main label for wrapped text and fills it with the section's description.
 */
#include "posts_ui/MySectionDescriptionTableViewCell.h"

#include "platform/ui/label.h"

namespace tandivo {

MySectionDescriptionTableViewCell::MySectionDescriptionTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    label()->setIdentifier("label");
    label()->setFont(platform::ui::Font::system(14));
    // Zero means no limit on lines, so a long description is not cut.
    label()->setNumberOfLines(0);
    label()->setLineBreak(platform::ui::LineBreak::WordWrap);
}

void MySectionDescriptionTableViewCell::setSection(const MyTD_Section& section) {
    label()->setText(section.details.desc);
}

}  // namespace tandivo
