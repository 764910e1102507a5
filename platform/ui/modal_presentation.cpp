/*
 * Runs each present and dismiss as one queued transition made of two callbacks. The start callback
 * resolves the screens involved, checks the request, links or looks up the controllers, and places
 * views; the end callback finishes the appearance calls, takes out views that are no longer
 * needed, and runs the completion. A State object held by both callbacks carries what the start
 * decided over to the end. Requests that can't be met are logged and recorded with the
 * application, and their start answers Refused.
 */
#include "platform/ui/modal_presentation.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

using Start = TransitionQueue::Start;

// Why presenter may not present presented now, or "" when it may.
std::string refusalReason(ViewController& presenter, const std::shared_ptr<ViewController>& presented) {
    // The null check comes first because the checks below dereference presented.
    if (!presented) return "nothing to present";
    if (presented.get() == &presenter) return "presents itself";
    if (presented->parent() || presented->presentingViewController() || presented->isInWindow()) return "already shown elsewhere";
    if (presenter.presentedViewController()) return "already presenting";
    if (!presenter.isInWindow()) return "not in a window";
    return presented->presentationProblem(presenter);
}

void refuse(Application& app, const std::string& presenter, const std::string& presented, const std::string& reason) {
    systemLog("Refused to present " + presented + " on " + presenter + ": " + reason);
    app.recordRefusal({presenter, presented, reason});
}

}  // namespace

void ModalPresentation::present(std::shared_ptr<ViewController> requester, std::shared_ptr<ViewController> presented,
                                bool animated, std::function<void()> completion) {
    struct State {
        std::shared_ptr<ViewController> presenter;
        bool fullScreen = true;
    };
    auto state = std::make_shared<State>();
    Application& app = Application::current();
    app.transitions().run({
        "present",
        [&app, state, requester, presented, animated]() {
            // Resolved at the start rather than at the call, so a transition that ran in between
            // is taken into account.
            auto presenter = requester->presentationContext();
            const std::string reason = refusalReason(*presenter, presented);
            if (!reason.empty()) {
                refuse(app, presenter->name(), presented ? presented->name() : "nothing", reason);
                return Start::Refused;
            }
            Window* window = presenter->view()->window();
            state->presenter = presenter;
            // Kept in the state so that the end balances exactly the appearance calls begun here,
            // even if the style is changed meanwhile.
            state->fullScreen = presented->modalPresentationStyle() == ModalPresentationStyle::FullScreen;
            if (state->fullScreen) presenter->beginAppearance(false, animated);
            // Both directions are linked: dismiss follows presented links up the chain and the
            // presenting link back down to the presenter.
            presenter->presented_ = presented;
            presented->presenting_ = presenter;
            presented->beginAppearance(true, animated);
            auto view = presented->view();
            view->setFrame(window->bounds());
            // The view goes into the window, not into the presenter's view, so taking the
            // presenter's view out at the end leaves it in place.
            window->addSubview(view);
            return Start::Started;
        },
        [state, presented, completion = std::move(completion)]() {
            if (state->fullScreen) {
                state->presenter->endAppearance();
                // The presenter might have been dismissed meanwhile; only hide it while it still presents.
                if (state->presenter->presentedViewController() == presented) state->presenter->view()->removeFromSuperview();
            }
            presented->endAppearance();
            if (completion) completion();
        },
    });
}

// What the context presents goes first; only a context that presents nothing is dismissed itself.
// With A presenting B, a request whose context is A and one whose context is B both take B away.
void ModalPresentation::dismiss(std::shared_ptr<ViewController> requester, bool animated, std::function<void()> completion) {
    struct State {
        std::shared_ptr<ViewController> presenter;
        std::vector<std::shared_ptr<ViewController>> chain;  // the dismissed screen and all it presents, bottom first
        bool reveal = false;
    };
    auto state = std::make_shared<State>();
    Application& app = Application::current();
    app.transitions().run({
        "dismiss",
        [&app, state, requester, animated]() {
            auto context = requester->presentationContext();
            std::shared_ptr<ViewController> dismissed;
            if (context->presentedViewController()) {
                state->presenter = context;
                dismissed = context->presentedViewController();
            } else if (auto presenter = context->presentingViewController()) {
                state->presenter = presenter;
                dismissed = context;
            } else {
                refuse(app, context->name(), "nothing", "nothing to dismiss");
                return Start::Refused;
            }
            // If A presents B and B presents C, dismissing from A gives the chain B, C; the next
            // line tells C first, then B.
            for (auto c = dismissed; c; c = c->presentedViewController()) state->chain.push_back(c);
            for (auto it = state->chain.rbegin(); it != state->chain.rend(); ++it) (*it)->beginLeaving(animated);
            // Screens presented full screen under the top one have left the window; the lowest one still
            // in it marks where the presenter's view goes back.
            Window* window = nullptr;
            size_t index = 0;
            // With A, B and C stacked full screen, B's view was removed once C was up, so the loop
            // passes B and stops at C. If C is at index 1 of the window, A's view goes in at 1 and
            // C moves to 2, still covering it until the end.
            for (const auto& c : state->chain) {
                if (Window* w = c->view()->window()) {
                    const auto& siblings = w->subviews();
                    window = w;
                    index = static_cast<size_t>(std::find(siblings.begin(), siblings.end(), c->view()) - siblings.begin());
                    break;
                }
            }
            // The style of the lowest dismissed screen decides, since only a full screen
            // presentation took the presenter's view out. Without a window there is nowhere to put
            // it back.
            state->reveal = dismissed->modalPresentationStyle() == ModalPresentationStyle::FullScreen && window;
            if (state->reveal) {
                auto presenterView = state->presenter->view();
                presenterView->setFrame(window->bounds());
                window->insertSubview(presenterView, index);
                state->presenter->beginAppearance(true, animated);
            }
            return Start::Started;
        },
        [state, completion = std::move(completion)]() {
            // The chain holds strong references, so clearing the links can't destroy a screen
            // while the loop still uses it.
            for (auto it = state->chain.rbegin(); it != state->chain.rend(); ++it) {
                (*it)->endAppearance();
                (*it)->view()->removeFromSuperview();
                (*it)->presented_.reset();
                (*it)->presenting_.reset();
            }
            // Cleared before the completion runs; otherwise a present made from there could be
            // refused as already presenting.
            state->presenter->presented_.reset();
            if (state->reveal) state->presenter->endAppearance();
            if (completion) completion();
        },
    });
}

}  // namespace platform::ui
