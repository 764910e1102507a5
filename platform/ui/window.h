#pragma once
// A window of the Application: the top of a view tree, at a level (main below alert), with a root screen
// whose view fills it and the views of screens presented over it. It turns taps into recogniser actions and
// view taps as the phone does. Made and owned by the Application; main queue only.
#include <memory>

#include "platform/ui/view.h"

namespace platform::ui {

class ViewController;

class Window : public View {
public:
    static constexpr int kLevelMain = 0;
    static constexpr int kLevelAlert = 2000;

    Window(Rect frame, int level);

    int level() const { return level_; }
    Window* asWindow() override { return this; }
    std::string kindName() const override { return "Window"; }

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // Installs the root screen. This is no transition: the root appears at once (its did-appear follows on
    // the next main-queue turn), so a presentation can be asked for right after.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // A finished tap at point (window coordinates). The deepest hit view gets it: recognisers on it and on
    // its superviews fire (those above a hit control do not: the control's own action wins); unless one
    // of them cancels touches, the hit view and then its superviews are offered the tap until one consumes
    // it. Answers the hit view, nullptr when the point hits nothing.
    std::shared_ptr<View> deliverTap(Point point);

    void layoutSubviews() override;

private:
    int level_;
    std::shared_ptr<ViewController> root_;
};

}  // namespace platform::ui
