#pragma once
// A stack of screens with a bar on top: push, pop, pop to root, pop to a given screen (nothing when it is
// not on the stack) and set the whole stack, each one transition; the top screen's view fills the space
// under the bar. Holds its screens strongly; a popped screen is let go when its transition ends. Main
// queue only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/back_swipe_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class NavigationBar;
class TapGestureRecognizer;

class NavigationController : public ViewController {
public:
    using Stack = std::vector<std::shared_ptr<ViewController>>;

    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> root);

    const Stack& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what the stack presents when it presents something.
    std::shared_ptr<ViewController> visibleViewController() const;

    void push(std::shared_ptr<ViewController> controller, bool animated);
    // Each answers the screens it will take off, as the stack stands at the call.
    std::shared_ptr<ViewController> pop(bool animated);
    Stack popToRoot(bool animated);
    Stack popTo(const std::shared_ptr<ViewController>& controller, bool animated);
    void setViewControllers(Stack stack, bool animated);

    std::shared_ptr<NavigationBar> navigationBar();
    bool navigationBarHidden() const { return barHidden_; }
    // The end state applies at once; with animation the bar's move completes after its duration.
    void setNavigationBarHidden(bool hidden, bool animated);
    // A tap on the stack's view (anywhere but on a control) hides the bar, animated, and the next one shows
    // it again. Off by default.
    bool hidesBarsOnTap() const { return barsTap_ != nullptr; }
    void setHidesBarsOnTap(bool hides);
    // The back swipe: pops the top screen, animated, unless the stack has only its root or the delegate
    // refuses. Answers whether it popped.
    bool userSwipedBack();
    void setBackSwipeDelegate(std::weak_ptr<BackSwipeDelegate> delegate) { backSwipeDelegate_ = std::move(delegate); }

    // Whether a screen on the stack asks the bottom bar (the tab bar) to hide.
    bool hidesBottomBar() const;

protected:
    void didCreate() override;
    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void layoutChildren() override;
    void prepareChildrenForAppearance() override;

private:
    // Moves to the stack that change makes of the stack as it stands when the transition starts.
    void transition(std::function<Stack(const Stack&)> change, bool animated, std::string what);
    void installTopView();
    void refreshBar();
    void adopt(const std::shared_ptr<ViewController>& controller);
    void release(const std::shared_ptr<ViewController>& controller);

    Stack stack_;
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    std::shared_ptr<TapGestureRecognizer> barsTap_;
    std::weak_ptr<BackSwipeDelegate> backSwipeDelegate_;
};

}  // namespace platform::ui
