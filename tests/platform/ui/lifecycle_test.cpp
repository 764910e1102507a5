// Lifecycle callbacks in one fixed order for every kind of transition, refusals of presentations,
// transitions asked for during another one, and screens let go once they leave.
#include <gtest/gtest.h>

#include "platform/foundation/log.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using Events = std::vector<std::string>;

using LifecycleTest = ScreenTest;

// Runs screen transitions on the main queue and compares the lifecycle callbacks recorded in a
// shared log with exact lists. Two parameterized suites carry most of the work: one splits a
// transition's callbacks into those made during the call and those made once the robot has
// drained, the other lets a requester present a screen and checks the refusal reason or the
// success. In both, a case's arrange function builds the screens and the shared test body triggers
// the action. The single tests after them cover nested dismissals, forwarding by containers,
// popping to a given screen and the release of screens that have left.
struct TransitionCase {
    std::string name;
    // Builds and installs the screens, then answers the transition to run as the main queue.
    std::function<std::function<void()>(LifecycleTest&, std::shared_ptr<LifecycleLog>)> arrange;
    Events atTheCall;
    Events nextTurn;
};
// The test log shows a case by its name, not as raw bytes.
void PrintTo(const TransitionCase& tested, std::ostream* out) { *out << tested.name; }

class TransitionOrderTest : public LifecycleTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionOrderTest, CallbacksComeInTheFixedOrder) {
    const TransitionCase& c = GetParam();
    // The first comparison below takes whatever the log holds, so arrange has to end with the log
    // free of its own setup events.
    auto act = c.arrange(*this, log);
    onMain(act);
    // Reading also empties the log, which is why the second comparison sees just the events of the
    // drained turn.
    EXPECT_EQ(log->take(), c.atTheCall) << "at the call";
    robot.drain();
    EXPECT_EQ(log->take(), c.nextTurn) << "on the next turn";
}

// GoogleTest accepts letters, digits and underscores in a parameter's name, so "tab change" has to
// become "tab_change".
std::string transitionName(const ::testing::TestParamInfo<TransitionCase>& tested) {
    std::string name = tested.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The closure takes its own share of the log, as the completion runs on a later turn, after the
// call that was given it has returned.
auto completionLogger(std::shared_ptr<LifecycleLog> log) {
    return [log] { log->add("completion"); };
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, TransitionOrderTest,
    ::testing::Values(
        TransitionCase{"push",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog>) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           auto nav = fixture.navigationWith(a);
                           fixture.install(nav);
                           // The returned closure owns the screens it needs by value: arrange's
                           // locals are gone by the time the test runs it, and a capture by
                           // reference would dangle.
                           return std::function<void()>([nav, b] { nav->push(b, true); });
                       },
                       {"A.willDisappear", "B.load", "B.willAppear"},
                       {"B.willLayout", "B.didLayout", "A.didDisappear", "B.didAppear"}},
        TransitionCase{"pop",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog>) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           auto nav = fixture.navigationWith(a);
                           fixture.install(nav);
                           fixture.robot.onMain([&] { nav->push(b, false); });
                           // Installing again after the push keeps the push out of the comparison:
                           // the expected list opens with B.willDisappear, and a leftover event
                           // from the push would come before it. B.load and A.load are missing
                           // from the lists because both views were loaded during setup.
                           fixture.install(nav);
                           return std::function<void()>([nav] { nav->pop(true); });
                       },
                       {"B.willDisappear", "A.willAppear"},
                       {"A.willLayout", "A.didLayout", "B.didDisappear", "A.didAppear"}},
        TransitionCase{"present",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog> log) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           fixture.install(a);
                           // The completion is logged through the same log as the callbacks, so
                           // the list also fixes its place: after B.didAppear, as the last event
                           // of the turn.
                           return std::function<void()>([a, b, log] { a->present(b, true, completionLogger(log)); });
                       },
                       {"A.willDisappear", "B.load", "B.willAppear"},
                       {"B.willLayout", "B.didLayout", "A.didDisappear", "B.didAppear", "completion"}},
        TransitionCase{"dismiss",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog> log) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           fixture.install(a);
                           fixture.robot.onMain([&] { a->present(b, false); });
                           fixture.install(a);
                           return std::function<void()>([b, log] { b->dismiss(true, completionLogger(log)); });
                       },
                       {"B.willDisappear", "A.willAppear"},
                       {"A.willLayout", "A.didLayout", "B.didDisappear", "A.didAppear", "completion"}},
        TransitionCase{"tab change",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog>) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           std::shared_ptr<TabBarController> tabs;
                           fixture.robot.onMain([&] {
                               tabs = ViewController::create<TabBarController>();
                               tabs->setViewControllers({a, b});
                           });
                           fixture.install(tabs);
                           // B's view is loaded when its tab is first selected, not when the tabs
                           // are set, so B.load shows up among the events of this call.
                           return std::function<void()>([tabs] { tabs->setSelectedIndex(1); });
                       },
                       {"A.willDisappear", "B.load", "B.willAppear"},
                       {"B.willLayout", "B.didLayout", "A.didDisappear", "B.didAppear"}},
        TransitionCase{"front swap",
                       [](LifecycleTest& fixture, std::shared_ptr<LifecycleLog>) {
                           auto a = fixture.screen("A");
                           auto b = fixture.screen("B");
                           auto menu = fixture.screen("Menu");
                           std::shared_ptr<SideMenuController> side;
                           // The menu records into the log as well, yet no expected list names it:
                           // swapping the front must send the menu no callbacks.
                           fixture.robot.onMain([&] { side = ViewController::create<SideMenuController>(a, menu); });
                           fixture.install(side);
                           return std::function<void()>([side, b] { side->setFront(b, true); });
                       },
                       {"A.willDisappear", "B.load", "B.willAppear"},
                       {"B.willLayout", "B.didLayout", "A.didDisappear", "B.didAppear"}}),
    transitionName);

struct RefusalCase {
    std::string name;
    // Arranges the screens and answers (who asks to present, what).
    std::function<std::pair<std::shared_ptr<ViewController>, std::shared_ptr<ViewController>>(LifecycleTest&)> arrange;
    std::string reason;  // "" when the presentation goes ahead
};
// The test log shows a case by its name, not as raw bytes.
void PrintTo(const RefusalCase& tested, std::ostream* out) { *out << tested.name; }

class RefusalTest : public LifecycleTest, public ::testing::WithParamInterface<RefusalCase> {};

// The log capture starts before the request so that the refusal's log line falls inside it. A
// refusal has to leave one record with the exact reason, the same reason in the log, no completion
// and no presenting screen; a success has to leave no record and a completion that ran.
TEST_P(RefusalTest, RefusedPresentationsAreRecordedAndNeverComplete) {
    const RefusalCase& c = GetParam();
    platform::LogCapture logged;
    auto [requester, presented] = c.arrange(*this);
    bool completed = false;
    onMain([&] { requester->present(presented, true, [&] { completed = true; }); });
    robot.drain();
    std::vector<PresentationRefusal> refusals;
    onMain([&] { refusals = application().refusals(); });
    if (c.reason.empty()) {
        EXPECT_TRUE(refusals.empty());
        EXPECT_TRUE(completed);
        // Compared with the requester's presentation context and not with the requester itself,
        // since a container may do the presenting for a child.
        EXPECT_EQ(presented->presentingViewController(), requester->presentationContext());
    } else {
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].reason, c.reason);
        // The record names the presented screen by its type, not by the name given to screen(), so
        // a refused case has to present a RecordingScreen.
        EXPECT_EQ(refusals[0].presented, "RecordingScreen");
        EXPECT_FALSE(completed);
        EXPECT_EQ(presented->presentingViewController(), nullptr);
        EXPECT_TRUE(logged.contains(c.reason));
    }
}

std::string refusalName(const ::testing::TestParamInfo<RefusalCase>& tested) { return tested.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Presentations, RefusalTest,
    ::testing::Values(
        RefusalCase{"RootRightAfterInstalling",
                    [](LifecycleTest& fixture) {
                        auto root = fixture.screen("Root");
                        auto login = fixture.screen("Login");
                        // Launch: install the root and present at once, without a turn in between.
                        fixture.onMain([&] { fixture.application().mainWindow()->setRootViewController(root); });
                        return std::make_pair(std::shared_ptr<ViewController>(root), std::shared_ptr<ViewController>(login));
                    },
                    ""},
        RefusalCase{"PresenterAlreadyPresents",
                    [](LifecycleTest& fixture) {
                        auto root = fixture.screen("Root");
                        fixture.install(root);
                        fixture.onMain([&] { root->present(fixture.screen("First"), false); });
                        // Asked before the first presentation ended: it waits for it, then is refused.
                        return std::make_pair(std::shared_ptr<ViewController>(root),
                                              std::shared_ptr<ViewController>(fixture.screen("Second")));
                    },
                    "already presenting"},
        RefusalCase{"ChildOfAContainerThatPresents",
                    [](LifecycleTest& fixture) {
                        auto content = fixture.screen("Content");
                        std::shared_ptr<TabBarController> tabs;
                        fixture.onMain([&] {
                            tabs = ViewController::create<TabBarController>();
                            tabs->setViewControllers({ViewController::create<NavigationController>(content)});
                        });
                        fixture.install(tabs);
                        // The tab bar controller presents, not the content that will ask next. The
                        // content is refused all the same, because its request is judged by the
                        // container around it. Draining first means that Login's presentation is
                        // already finished, unlike in the case above where it is still pending.
                        fixture.onMain([&] { tabs->present(fixture.screen("Login"), false); });
                        fixture.robot.drain();
                        return std::make_pair(std::shared_ptr<ViewController>(content),
                                              std::shared_ptr<ViewController>(fixture.screen("Other")));
                    },
                    "already presenting"},
        RefusalCase{"PresenterNeverShown",
                    [](LifecycleTest& fixture) {
                        // Neither screen is installed, so the requester has no window when it
                        // asks.
                        return std::make_pair(std::shared_ptr<ViewController>(fixture.screen("Offscreen")),
                                              std::shared_ptr<ViewController>(fixture.screen("B")));
                    },
                    "not in a window"},
        RefusalCase{"PresenterPopped",
                    [](LifecycleTest& fixture) {
                        auto first = fixture.screen("First");
                        auto popped = fixture.screen("Popped");
                        auto nav = fixture.navigationWith(first);
                        fixture.install(nav);
                        fixture.onMain([&] { nav->push(popped, false); });
                        fixture.robot.drain();
                        fixture.onMain([&] { nav->pop(false); });
                        fixture.robot.drain();
                        // The pair keeps the popped screen alive after it has left the stack, so
                        // the request reaches a live screen and is refused for its missing window.
                        return std::make_pair(std::shared_ptr<ViewController>(popped),
                                              std::shared_ptr<ViewController>(fixture.screen("B")));
                    },
                    "not in a window"},
        RefusalCase{"ScreenShownInAContainer",
                    [](LifecycleTest& fixture) {
                        auto content = fixture.screen("Content");
                        std::shared_ptr<TabBarController> tabs;
                        fixture.onMain([&] {
                            tabs = ViewController::create<TabBarController>();
                            tabs->setViewControllers({content});
                        });
                        fixture.install(tabs);
                        // The requester is in the window and presents nothing yet, which leaves
                        // the presented screen as the cause: it is already a child of those same
                        // tabs.
                        return std::make_pair(std::shared_ptr<ViewController>(tabs), std::shared_ptr<ViewController>(content));
                    },
                    "already shown elsewhere"},
        RefusalCase{"ScreenPresentsItself",
                    [](LifecycleTest& fixture) {
                        auto root = fixture.screen("Root");
                        fixture.install(root);
                        // The root is in a window and presents nothing, so the reason comes from
                        // requester and presented being the same screen.
                        return std::make_pair(std::shared_ptr<ViewController>(root), std::shared_ptr<ViewController>(root));
                    },
                    "presents itself"}),
    refusalName);

TEST_F(LifecycleTest, DismissalAskedFromAWillAppearDuringAnotherDismissalRunsAfterIt) {
    // The log-in flow: the loading screen closes over the log-in screen, whose will-appear closes the
    // whole log-in stack presented over the root.
    auto root = screen("Root");
    auto login = screen("Login");
    auto loading = screen("Loading");
    install(root);
    std::shared_ptr<NavigationController> loginStack;
    onMain([&] {
        loginStack = ViewController::create<NavigationController>(login);
        root->present(loginStack, true);
    });
    robot.drain();
    onMain([&] { loginStack->present(loading, true); });
    robot.drain();
    // Set after Login has appeared for the first time; set earlier, that first will-appear would
    // already ask for the dismissal. The hook captures the local variable by reference, so the
    // screen does not end up owning a pointer to itself.
    login->onWillAppear = [&] { login->dismiss(true); };
    log->take();

    onMain([&] { loading->dismiss(true); });
    robot.drain();

    // The first four events are Loading's dismissal, complete up to Login.didAppear, although the
    // second dismissal was asked for back at Login.willAppear. The last four are the login stack
    // closing over the root. Had the second one started at once, Login.willDisappear would stand
    // before Loading.didDisappear.
    EXPECT_EQ(log->takeWithoutLayout(),
              (Events{"Loading.willDisappear", "Login.willAppear", "Loading.didDisappear", "Login.didAppear",
                      "Login.willDisappear", "Root.willAppear", "Login.didDisappear", "Root.didAppear"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(root->appearanceState(), ViewController::Appearance::Appeared);
    // A transition that has to wait is not recorded as a refusal.
    onMain([&] { EXPECT_TRUE(application().refusals().empty()); });
}

TEST_F(LifecycleTest, ContainersForwardAppearanceToTheirVisibleChildOnly) {
    auto shown = screen("Shown");
    auto otherTab = screen("OtherTab");
    auto cover = screen("Cover");
    std::shared_ptr<TabBarController> tabs;
    onMain([&] {
        tabs = ViewController::create<TabBarController>();
        tabs->setViewControllers({ViewController::create<NavigationController>(shown), otherTab});
    });
    install(tabs);
    onMain([&] { tabs->present(cover, true); });
    robot.drain();
    // The tabs present, but the events go to Shown, two containers down: the selected tab holds a
    // navigation controller whose top screen it is. OtherTab appears in neither list.
    EXPECT_EQ(log->takeWithoutLayout(),
              (Events{"Shown.willDisappear", "Cover.load", "Cover.willAppear", "Shown.didDisappear", "Cover.didAppear"}));
    onMain([&] { cover->dismiss(true); });
    robot.drain();
    EXPECT_EQ(log->takeWithoutLayout(),
              (Events{"Cover.willDisappear", "Shown.willAppear", "Cover.didDisappear", "Shown.didAppear"}));
    // Neither installing the tabs nor covering and uncovering them may load the view of a tab that
    // was not selected.
    EXPECT_FALSE(otherTab->isViewLoaded());
}

TEST_F(LifecycleTest, PopToAScreenNotOnTheStackDoesNothing) {
    auto first = screen("First");
    auto second = screen("Second");
    auto stranger = screen("Stranger");
    auto nav = navigationWith(first);
    install(nav);
    onMain([&] {
        nav->push(second, false);
        // popTo() returns the screens it removed, at once and before any drain: an empty stack for
        // a screen it cannot find, and {second} for the pop to first further down.
        EXPECT_TRUE(nav->popTo(stranger, true).empty());
    });
    robot.drain();
    EXPECT_EQ(nav->viewControllers(), (NavigationController::Stack{first, second}));
    onMain([&] { EXPECT_EQ(nav->popTo(first, true), (NavigationController::Stack{second})); });
    robot.drain();
    EXPECT_EQ(nav->viewControllers(), (NavigationController::Stack{first}));
}

// What a screen's callback to another layer does: it holds the screen weakly and does nothing once the
// screen is gone.
class WeakCallbackScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    int answers = 0;
    // shared_from_this() needs a screen already owned by a shared pointer, so this cannot be
    // called from the constructor. The closure locks the weak pointer on each run, which keeps the
    // screen alive for that run and no longer.
    std::function<void()> callbackForLater() {
        std::weak_ptr<WeakCallbackScreen> weak = std::static_pointer_cast<WeakCallbackScreen>(shared_from_this());
        return [weak] {
            if (auto self = weak.lock()) ++self->answers;
        };
    }
};

TEST_F(LifecycleTest, PoppedAndDismissedScreensAreReleased) {
    auto first = screen("First");
    std::weak_ptr<ViewController> popped;
    std::weak_ptr<ViewController> dismissed;
    std::weak_ptr<ViewController> presentedByDismissed;
    std::function<void()> lateAnswer;
    auto nav = navigationWith(first);
    install(nav);
    onMain([&] {
        // The strong pointer lives inside this lambda; outside it the test keeps a weak pointer
        // and the late answer, which is weak too. Once popped, the screen should therefore have no
        // owner left.
        auto pushed = ViewController::create<WeakCallbackScreen>("Pushed", log);
        lateAnswer = pushed->callbackForLater();
        popped = pushed;
        nav->push(pushed, true);
    });
    robot.drain();
    ASSERT_TRUE(robot.tapBack());
    EXPECT_TRUE(popped.expired()) << "a popped screen must not be kept by a cycle";
    onMain(lateAnswer);  // the answer arrives after the screen went: nothing happens

    onMain([&] {
        auto cover = ViewController::create<RecordingScreen>("Cover", log);
        auto overCover = ViewController::create<RecordingScreen>("OverCover", log);
        dismissed = cover;
        presentedByDismissed = overCover;
        // The second presentation waits for the first one's completion, when Cover is up and able
        // to present. This completion holds both screens strongly, so it has to be let go after it
        // has run, or the two expiry checks at the end would fail.
        nav->present(cover, true, [cover, overCover] { cover->present(overCover, true); });
    });
    robot.drain();
    // Shows that the presentation itself keeps the screen alive, so that the expiry below is the
    // work of the dismissal.
    ASSERT_FALSE(dismissed.expired());
    // One dismissal asked of the presenter has to close both levels, Cover and the OverCover it
    // presents.
    onMain([&] { nav->dismiss(true); });
    robot.drain();
    EXPECT_TRUE(dismissed.expired());
    EXPECT_TRUE(presentedByDismissed.expired());
    EXPECT_EQ(nav->appearanceState(), ViewController::Appearance::Appeared);
}

}  // namespace
}  // namespace tandivo::test
