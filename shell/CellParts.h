#pragma once
// The views the application's cells build their rows from: a one-line label in a font, and a bundled
// picture's image view kept hidden until the cell shows it. Main queue only.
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

}  // namespace tandivo
