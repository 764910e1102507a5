#pragma once
// The views the application's cells build their rows from: a one-line label in a font, a bundled picture's
// image view kept hidden until the cell shows it, and the width and room of a count's badge. Main queue only.
#include <memory>
#include <string>

#include "platform/ui/font.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

std::shared_ptr<platform::ui::Label> cellLabel(const std::string& identifier, platform::ui::Font font);
std::shared_ptr<platform::ui::ImageView> hiddenIcon(const std::string& identifier, const std::string& picture);
// The width of a badge side points high showing label's count: a circle for a short number, as wide as a
// longer one needs beyond that, so that no count is ever cut.
double countBadgeWidth(const platform::ui::Label& label, double side);
// Narrows text, on the same line as badge, to end kBadgeGap points before the badge while it shows: the
// name stands whole beside its count, or cut with "…", never under it.
constexpr double kBadgeGap = 8;
void keepTextBeforeBadge(platform::ui::Label& text, const platform::ui::Label& badge);

}  // namespace tandivo
