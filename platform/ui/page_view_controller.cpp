/*
 * Swaps one child page for another, at once or as a queued transition, and refreshes the dots from
 * the data source with each swap. Both routes go through adopt, release and installPageView; adopt
 * comes first, so that page_ already names the new page when the old one is let go.
 * changesUnderWay_ counts the changes handed to the transition queue and not yet finished: while
 * it is above zero swipes are refused, and setPage uses the queue even off screen, which keeps
 * changes in order.
 */
#include "platform/ui/page_view_controller.h"

#include <utility>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/page_control.h"

namespace platform::ui {

void PageViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setClipsToBounds(true);
    indicator_ = std::make_shared<PageControl>();
    indicator_->setIdentifier("pageControl");
    view->addSubview(indicator_);
    setView(std::move(view));
    installPageView();
    refreshIndicator();
}

std::shared_ptr<PageControl> PageViewController::pageControl() {
    loadViewIfNeeded();
    return indicator_;
}

std::shared_ptr<ViewController> PageViewController::adopt(std::shared_ptr<ViewController> page) {
    auto old = std::exchange(page_, std::move(page));
    if (page_) addChild(page_);
    refreshIndicator();
    return old;
}

void PageViewController::release(const std::shared_ptr<ViewController>& page) {
    // Setting the page already shown makes adopt answer that same page as the old one; this check
    // keeps it in the container.
    if (!page || page == page_) return;
    // Only a loaded view still sitting directly in this container is removed; one that has moved
    // elsewhere stays there.
    if (page->isViewLoaded() && isViewLoaded() && page->view()->superview() == view()) page->view()->removeFromSuperview();
    if (page->parent().get() == this) page->removeFromParent();
}

void PageViewController::setPage(std::shared_ptr<ViewController> page, bool animated) {
    assertMainQueue("PageViewController::setPage");
    if (!onScreen() && changesUnderWay_ == 0) {
        release(adopt(std::move(page)));
        installPageView();
        return;
    }
    // The strong reference keeps the container alive until the queued change has run.
    auto self = std::static_pointer_cast<PageViewController>(shared_from_this());
    // Filled when the change starts and read when it finishes, so both closures share one holder.
    auto old = std::make_shared<std::shared_ptr<ViewController>>();
    ++changesUnderWay_;
    Application::current().transitions().run({
        "page change",
        [self, page, animated, old]() {
            // Compared when the change starts, not when it was asked for, since earlier changes
            // may have altered page_ by then. Each way out lowers the count once: here, in the
            // off-screen branch, or in the finishing closure.
            if (page == self->page_) {
                --self->changesUnderWay_;
                return TransitionQueue::Start::Done;
            }
            *old = self->adopt(page);
            // The container may have left the screen while the change waited; the pages are then
            // swapped with no appearance calls.
            if (!self->onScreen()) {
                self->release(*old);
                self->installPageView();
                --self->changesUnderWay_;
                return TransitionQueue::Start::Done;
            }
            if (*old) (*old)->beginLeaving(animated);
            if (page) page->beginAppearance(true, animated);
            self->installPageView();
            return TransitionQueue::Start::Started;
        },
        [self, old]() {
            if (*old) (*old)->endAppearance();
            self->release(*old);
            if (self->page_) self->page_->endAppearance();
            --self->changesUnderWay_;
        },
    });
}

bool PageViewController::userSwipes(Direction direction) {
    assertMainQueue("PageViewController::userSwipes");
    auto source = dataSource_.lock();
    if (!page_ || !source || changesUnderWay_ > 0) return false;
    auto next = direction == Direction::Forward ? source->pageAfter(*this, *page_) : source->pageBefore(*this, *page_);
    if (!next) return false;
    setPage(std::move(next), true);
    return true;
}

void PageViewController::installPageView() {
    if (page_) showChildView(*page_, indicator_.get());
}

void PageViewController::refreshIndicator() {
    // A page can be set before the view is loaded; loadView refreshes the new indicator itself.
    if (!indicator_) return;
    auto source = dataSource_.lock();
    if (!source) return indicator_->show(0, 0);
    indicator_->show(source->presentationCount(*this), source->presentationIndex(*this));
}

std::vector<std::shared_ptr<ViewController>> PageViewController::visibleChildren() const {
    if (page_) return {page_};
    return {};
}

void PageViewController::prepareChildrenForAppearance() {
    installPageView();
    removeChildViewsExcept({page_.get()});
}

void PageViewController::layoutChildren() {
    const Rect bounds = view()->bounds();
    indicator_->setFrame({0, bounds.height() - kIndicatorHeight, bounds.width(), kIndicatorHeight});
    for (const auto& child : view()->subviews()) {
        // Pages are told from the indicator by having an owning controller. They fill the whole
        // height, behind the dots too: in bounds 800 high the page gets 800 and the indicator
        // starts at 763.
        if (child->owningController()) child->setFrame({0, 0, bounds.width(), bounds.height()});
    }
}

}  // namespace platform::ui
