#include "posts_ui/PlaceholderPage.h"

#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace tandivo {

void PlaceholderPage::show(platform::ui::ViewController& screen, const std::string& identifier,
                           const std::string& text) {
    screen.setTitle(text);
    auto label = std::make_shared<platform::ui::Label>(text);
    label->setIdentifier(identifier);
    label->setAlignment(platform::ui::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFrame({20, 120, 280, 80});
    screen.view()->addSubview(label);
}

}  // namespace tandivo
