/*
 * Builds one look of button from a string-table key; callers choose the identifier, the title and
 * the on or off half.
 */
#include "live_video/LiveStreamingButtons.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"

namespace tandivo {

std::shared_ptr<platform::ui::Button> LiveStreamingButtons::make(const std::string& identifier, const std::string& key, bool off) {
    using platform::ui::Color;
    auto button = std::make_shared<platform::ui::Button>(platform::localizedString(key));
    button->setIdentifier(identifier);
    button->setFont(platform::ui::Font::system(12));
    // The title colour is all that off changes; plate, font and corners match the on half.
    button->setTitleColor(off ? Color::rgb(0xFF6B6B) : Color::white());
    button->setBackgroundColor(Color{0.15, 0.15, 0.15, 0.85});
    button->setCornerRadius(6);
    return button;
}

}  // namespace tandivo
