#pragma once
// The older form of an alert or action sheet, whose buttons are known by index: a title, the button titles
// in order (the cancel index, when set, names the cancel button among them) and a delegate told the index
// chosen. Shown by a screen through an AlertController, so the modal rules are the alert's own. Owned by
// whoever shows it (the alert on screen keeps it alive); main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/alert_controller.h"
#include "platform/ui/indexed_alert_delegate.h"

namespace platform::ui {

class IndexedAlert : public std::enable_shared_from_this<IndexedAlert> {
public:
    IndexedAlert(AlertController::Style style, std::string title, std::string message, std::vector<std::string> buttons,
                 std::optional<int> cancelButtonIndex = std::nullopt);
    IndexedAlert(const IndexedAlert&) = delete;
    IndexedAlert& operator=(const IndexedAlert&) = delete;

    const std::string& title() const { return title_; }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    std::optional<int> cancelButtonIndex() const { return cancelIndex_; }
    void setDelegate(std::weak_ptr<IndexedAlertDelegate> delegate) { delegate_ = std::move(delegate); }

    // Presents the alert over presenter; the anchor places a sheet on a tablet.
    void showIn(ViewController& presenter, PopoverAnchor anchor = {});
    // The alert on screen, if any.
    std::shared_ptr<AlertController> alert() const { return alert_.lock(); }

private:
    AlertController::Style style_;
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    std::optional<int> cancelIndex_;
    std::weak_ptr<IndexedAlertDelegate> delegate_;
    std::weak_ptr<AlertController> alert_;
};

}  // namespace platform::ui
