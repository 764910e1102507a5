#pragma once
// An alert (a box in the middle) or an action sheet (a list at the bottom): title, message, text fields
// and actions shown as buttons ("alertAction0", ...) in the order they were added; on a phone a sheet's
// cancel action goes last, in a box of its own under the others. A tap on an action
// closes the alert and then runs the action's handler. Presented over full screen like any screen, or
// shown by ApplicationAlerts outside the modal rules. On a tablet a sheet is a popover next to its anchor,
// with an arrow pointing at it: without an anchor on screen its presentation is refused; its cancel action
// is no button there but a tap outside. Main queue only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert_action.h"
#include "platform/ui/popover_anchor.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class Button;
class Label;
class PopoverArrow;
class TextField;

class AlertController : public ViewController {
public:
    enum class Style { Alert, ActionSheet };
    // Closes the alert, then runs the given continuation; set by whoever shows it outside the modal rules.
    using Closer = std::function<void(std::function<void()> then)>;

    AlertController(std::string title, std::string message, Style style);

    Style style() const { return style_; }
    const std::string& message() const { return message_; }
    const std::vector<AlertAction>& actions() const { return actions_; }
    void addAction(AlertAction action);
    // Alerts only; configure runs on the new field before the alert shows.
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // What a tap on the action at index does.
    void tapAction(size_t index);
    void setCloser(Closer closer) { closer_ = std::move(closer); }
    std::shared_ptr<Button> actionButton(size_t index) const;

    // Where the sheet points on a tablet.
    PopoverAnchor& popoverAnchor() { return anchor_; }
    // A sheet on a tablet.
    bool isPopover() const;
    // The anchor in window coordinates, when it is on screen under presenter.
    std::optional<Rect> anchorRect(ViewController& presenter) const;
    // What a tap outside the popover does: the cancel action, if any, else just closing.
    void tapOutside();
    std::string presentationProblem(ViewController& presenter) override;

protected:
    void loadView() override;
    void layoutChildren() override;

private:
    void placePopover(Rect bounds, Size size);

    Style style_;
    std::string message_;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<View> box_;
    // A phone sheet's cancel action, in a box of its own under box_.
    std::shared_ptr<View> cancelBox_;
    std::shared_ptr<PopoverArrow> arrow_;
    PopoverAnchor anchor_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    Closer closer_;
    bool closing_ = false;
};

}  // namespace platform::ui
