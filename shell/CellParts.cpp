/*
 * Creates small views for cells and works out the space a count badge takes from the text beside
 * it.
 */
#include "shell/CellParts.h"

#include <algorithm>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"

namespace tandivo {

std::shared_ptr<platform::ui::Label> cellLabel(const std::string& identifier, platform::ui::Font font) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setIdentifier(identifier);
    label->setFont(font);
    return label;
}

std::shared_ptr<platform::ui::ImageView> hiddenIcon(const std::string& identifier, const std::string& picture) {
    auto view = std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed(picture));
    view->setIdentifier(identifier);
    view->setHidden(true);
    return view;
}

// With side 20, a number 7 wide needs 17 and gets the full 20, a circle; one 25 wide gets 35.
double countBadgeWidth(const platform::ui::Label& label, double side) {
    // A quarter of the height either side of the number, as the circle leaves around one digit.
    return std::max(side, label.sizeThatFits({}).width + side / 2);
}

// The badge's frame must be set first. Text at x 10 and 200 wide, with a badge at 180, becomes 162
// wide; a badge too far left gives 0, not a negative width. The text is only ever narrowed, so set
// its full frame again before each call.
void keepTextBeforeBadge(platform::ui::Label& text, const platform::ui::Label& badge) {
    if (badge.hidden()) return;
    const platform::ui::Rect frame = text.frame();
    const double width = std::max(0.0, std::min(frame.width(), badge.frame().minX() - kBadgeGap - frame.minX()));
    text.setFrame({frame.minX(), frame.minY(), width, frame.height()});
}

}  // namespace tandivo
