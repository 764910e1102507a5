#pragma once
// What an indexed alert or action sheet tells its delegate: the index of the button chosen. Held weakly;
// called on the main queue once the alert has closed.
namespace platform::ui {

class IndexedAlert;

class IndexedAlertDelegate {
public:
    virtual ~IndexedAlertDelegate() = default;
    virtual void clickedButtonAtIndex(IndexedAlert&, int /*index*/) {}
};

}  // namespace platform::ui
