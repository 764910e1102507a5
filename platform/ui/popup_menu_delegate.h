#pragma once
// What a pop-up menu tells the screen that shows it. Held weakly by the menu; called on the main queue.
namespace platform::ui {

class PopupMenu;

class PopupMenuDelegate {
public:
    virtual ~PopupMenuDelegate() = default;
    // Once per show, however the menu closed (an item, a tap elsewhere, dismiss).
    virtual void popupMenuDidDisappear(PopupMenu&) {}
};

}  // namespace platform::ui
