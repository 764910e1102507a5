#pragma once
// A screen: it owns one view (built in code by loadView/viewDidLoad on first use) and hears the lifecycle
// callbacks in one fixed order for every transition: at the call, the old screen's will-disappear, the new
// screen's load (when needed) and will-appear; on the next main-queue turn the layout pass, the old
// screen's did-disappear, the new screen's did-appear, then the completion. Containers hold children
// strongly and forward appearance to the children on screen; a presenter holds what it presents strongly;
// parents and presenters are weak. Made with ViewController::create<T>(); main queue only.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_item.h"
#include "platform/ui/segue.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/view.h"

namespace platform::ui {

class NavigationController;
class SceneCatalog;
class TabBarController;

enum class ModalPresentationStyle {
    FullScreen,      // the presenter's view leaves the window and the presenter disappears
    OverFullScreen,  // the presenter stays on screen underneath
};

// How a presentation comes in; recorded for tests, drawn the same.
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    template <class T, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        assertMain("ViewController::create");
        auto made = std::make_shared<T>(std::forward<Args>(args)...);
        static_cast<ViewController&>(*made).didCreate();
        return made;
    }

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The class name without namespaces, for logs, refusals and dumps.
    virtual std::string name() const;

    // The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }

    const std::string& title() const { return title_; }
    // Also the navigation item's and the tab bar item's title.
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
    // Why this screen may not be presented by presenter on this device ("" when it may); a refusal is
    // recorded like the toolkit's own.
    virtual std::string presentationProblem(ViewController& /*presenter*/) { return ""; }

    // Containment.
    std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
    void addChild(std::shared_ptr<ViewController> child);
    void removeFromParent();
    // The nearest container of that kind above this screen, or nullptr.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    template <class T>
    std::shared_ptr<T> ancestor() const {
        for (auto p = parent(); p; p = p->parent()) {
            if (auto found = std::dynamic_pointer_cast<T>(p)) return found;
        }
        return nullptr;
    }
    // The topmost container holding this screen (itself when it has no parent): the screen that presents
    // for it and the one a presentation hangs from.
    std::shared_ptr<ViewController> presentationContext();

    // Modal presentation. present() is refused (recorded in Application::refusals(), completion never
    // called) when the presenting context already presents, is not in a window, or the screen is already
    // shown elsewhere. dismiss() closes what this screen's context presents, else the context itself.
    // Both wait for a transition in flight and then run in order.
    void present(std::shared_ptr<ViewController> controller, bool animated, std::function<void()> completion = {});
    void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    bool isInWindow() const;
    Appearance appearanceState() const { return appearance_; }
    // While it disappears: whether this screen leaves its parent for good (popped, removed with what was
    // popped, or in a modal being dismissed) rather than being covered.
    bool leavesParent() const { return leavingParent_; }

    // Scenes. A screen made by a SceneCatalog knows it and its scene ("" otherwise); performSegue runs a
    // segue declared for that scene, false (logged) when there is none.
    const std::string& sceneIdentifier() const { return sceneIdentifier_; }
    bool performSegue(const std::string& identifier, const std::any& sender = {});
    // An action an unwind by that name may reach; it gets the screen that unwinds and does the popping or
    // dismissing itself.
    void addUnwindAction(std::string name, std::function<void(ViewController& source)> action);
    // Runs the action of the nearest screen below this one on its stack, or among the screens that present
    // it (and the stacks under them), that has one by that name. False (logged) when none has.
    bool performUnwind(const std::string& name);

    // For containers and the toolkit: begin calls will-appear or will-disappear and end the matching did-,
    // each only when the appearance state really moves; both are forwarded to visibleChildren().
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();
    // beginAppearance(false) for a screen that leaves its parent: leavesParent() holds until it has gone.
    void beginLeaving(bool animated);

protected:
    // Runs once create() has made the screen shared: containers adopt the children given to their
    // constructor here.
    virtual void didCreate() {}
    // Makes the view; the default is a white view the size of the screen. Overrides call setView().
    virtual void loadView();
    void setView(std::shared_ptr<View> view);
    virtual void viewDidLoad() {}
    // Before a segue from this screen runs, with its destination made.
    virtual void prepareForSegue(const Segue& /*segue*/, const std::any& /*sender*/) {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // The children on screen now, which hear this screen's appearance callbacks: by default every child
    // (embedded screens); containers answer the ones they show.
    virtual std::vector<std::shared_ptr<ViewController>> visibleChildren() const { return children_; }
    // Containers: places the children's views; runs in the layout pass before the view's own layout.
    virtual void layoutChildren() {}
    // Containers: puts the views of the children about to appear in place (loading them), before the
    // appearance is forwarded to them.
    virtual void prepareChildrenForAppearance() {}
    // Containers: whether this screen is appearing or on screen.
    bool onScreen() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }
    // Containers: puts child's view over the others in this screen's view, keeping bar (if any) on top.
    void showChildView(ViewController& child, View* bar);
    // Containers: takes the views of screens other than kept off this screen's view.
    void removeChildViewsExcept(std::initializer_list<const ViewController*> kept);

private:
    friend class View;
    friend class ModalPresentation;
    friend class SceneCatalog;
    static void assertMain(const char* where);

    std::shared_ptr<View> view_;
    std::string title_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool loading_ = false;
    bool leavingParent_ = false;
    std::shared_ptr<SceneCatalog> catalog_;
    std::string sceneIdentifier_;
    std::map<std::string, std::function<void(ViewController&)>> unwindActions_;
};

}  // namespace platform::ui
