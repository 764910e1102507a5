/*
 * Fills the view with one colour and centres the localized application name on it in bold white.
 */
#include "shell/LaunchScreenViewController.h"

#include <memory>

#include "core/MyUtils.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"

namespace tandivo {

void LaunchScreenViewController::viewDidLoad() {
    view()->setBackgroundColor(MyUtils::colorFromHexString("#74BD91"));
    auto name = std::make_shared<platform::ui::Label>(platform::localizedString("strloc_App_Name"));
    name->setIdentifier("launchName");
    name->setFont(platform::ui::Font::boldSystem(32));
    name->setTextColor(platform::ui::Color::white());
    name->setAlignment(platform::ui::TextAlignment::Center);
    const auto bounds = view()->bounds();
    // A band 60 high around the middle, computed once from the bounds at load: a height of 800
    // puts it from 370 to 430.
    name->setFrame({0, bounds.height() / 2 - 30, bounds.width(), 60});
    view()->addSubview(name);
}

}  // namespace tandivo
