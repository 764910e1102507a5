#include "platform/ui/indexed_alert.h"

#include "platform/runtime/device.h"

namespace platform::ui {

IndexedAlert::IndexedAlert(AlertController::Style style, std::string title, std::string message, std::vector<std::string> buttons,
                           std::optional<int> cancelButtonIndex)
    : style_(style), title_(std::move(title)), message_(std::move(message)), buttons_(std::move(buttons)) {
    // An index naming no button leaves the alert without a cancel button rather than pointing nowhere.
    if (cancelButtonIndex && *cancelButtonIndex >= 0 && *cancelButtonIndex < static_cast<int>(buttons_.size())) {
        cancelIndex_ = cancelButtonIndex;
    }
}

void IndexedAlert::showIn(ViewController& presenter, PopoverAnchor anchor) {
    assertMainQueue("IndexedAlert::showIn");
    auto alert = ViewController::create<AlertController>(title_, message_, style_);
    // The alert keeps this object alive until a button is chosen.
    auto self = shared_from_this();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int index = static_cast<int>(i);
        const auto style = cancelIndex_ == index ? AlertAction::Style::Cancel : AlertAction::Style::Default;
        alert->addAction({buttons_[i], style, [self, index] {
                              if (auto delegate = self->delegate_.lock()) delegate->clickedButtonAtIndex(*self, index);
                          }});
    }
    alert->popoverAnchor() = std::move(anchor);
    alert_ = alert;
    presenter.present(alert, true);
}

}  // namespace platform::ui
