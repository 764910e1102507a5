/*
 * Builds a two-button alert from the string tables and has the navigation stack present it. Cancel
 * carries an empty handler, so it changes nothing; confirming pops the stack's top screen with
 * animation.
 */
#include "shell/ConfirmCloseAlert.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/color.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"

namespace tandivo {

void ConfirmCloseAlert::present(const std::shared_ptr<platform::ui::NavigationController>& navigation,
                                const std::shared_ptr<platform::ui::View>& anchor) {
    using platform::localizedString;
    auto dialog = platform::ui::ViewController::create<platform::ui::AlertController>(
        localizedString("strlocConfirmClose"), localizedString("strlocConfirmCloseMessage"),
        platform::ui::AlertController::Style::Alert);
    dialog->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    // The action keeps the stack weakly, so an open alert does not hold it alive; if the stack is
    // gone by the tap, confirming does nothing.
    std::weak_ptr<platform::ui::NavigationController> weakNavigation = navigation;
    dialog->addAction({localizedString("strlocConfirmClose"), platform::ui::AlertAction::Style::Default, [weakNavigation] {
                           if (auto shown = weakNavigation.lock()) shown->pop(true);
                       }});
    // A null anchor is allowed and leaves the popover without a source view; navigation is used
    // unchecked below and must not be null.
    if (anchor) dialog->popoverAnchor().setSourceView(anchor);
    dialog->view()->setTintColor(platform::ui::Color::systemBlue());
    navigation->present(dialog, true);
}

}  // namespace tandivo
