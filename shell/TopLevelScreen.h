#pragma once
// What the five top-level screens share as the roots host them: the page title in the navigation bar and,
// in side-menu mode, the left bar button ("menuButton") that opens the menu; the bar is shown at each
// appearance, as a screen pushed over them may have hidden it. Made by a root at the bottom of its own
// navigation stack; main queue only.
#include <string>

#include "platform/ui/view_controller.h"

namespace tandivo {

class TopLevelScreen : public platform::ui::ViewController {
public:
    // The page title, by string-table key.
    explicit TopLevelScreen(std::string titleKey) : titleKey_(std::move(titleKey)) {}

    // The menu button's action: opens the side menu.
    void onClick_LateralMenu();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::string titleKey_;
};

}  // namespace tandivo
