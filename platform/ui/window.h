#pragma once
// A window of the Application: the top of a view tree, at a level (main, status bar, alert), with a root screen
// whose view fills it and the views of screens presented over it. It turns taps into recogniser actions and
// view taps as the phone does. Made by the Application (the main and alert windows it owns; others belong
// to the screen that asked for them); main queue only.
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class LongPressGestureRecognizer;
class Timer;
class ViewController;

class Window : public View {
public:
    static constexpr int kLevelMain = 0;
    static constexpr int kLevelStatusBar = 1000;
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
    // A finger put down at point (window coordinates) and lifted later: the long-press recognisers of the
    // hit view and its superviews begin once it has been held their minimum duration of World time and end
    // as it lifts; a press lifted before any began is delivered as a tap. A new touchDown forgets a press
    // still held.
    void touchDown(Point point);
    void touchUp();

    void layoutSubviews() override;

private:
    struct Press {
        Point point;
        std::vector<std::weak_ptr<LongPressGestureRecognizer>> recognizers;
        std::vector<std::shared_ptr<Timer>> timers;
        bool began = false;
    };
    void endPress();

    Press press_;
    int level_;
    std::shared_ptr<ViewController> root_;
};

}  // namespace platform::ui
