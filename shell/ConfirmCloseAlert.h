#pragma once
// The question an editor asks before it is left with unsaved changes: cancel stays, "strlocConfirmClose"
// pops the editor. Presented by the editor's navigation stack; main queue only.
#include <memory>

namespace platform::ui {
class NavigationController;
class View;
}  // namespace platform::ui

namespace tandivo {

class ConfirmCloseAlert {
public:
    ConfirmCloseAlert() = delete;
    // anchor is where the question points on a tablet (the editor's view).
    static void present(const std::shared_ptr<platform::ui::NavigationController>& navigation,
                        const std::shared_ptr<platform::ui::View>& anchor);
};

}  // namespace tandivo
