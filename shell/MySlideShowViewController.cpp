/*
 * Shows a list of pictures as swipeable pages and keeps a counter in the navigation bar in step
 * with them. viewDidLoad builds the page container, makes this object its data source and hands it
 * the first page; from then on the container asks pageBefore and pageAfter for neighbours. Both
 * find the page's index through indexOf, move the counter with updatePageIndex and take a fresh
 * page from getPageAtIndex.
 */
#include "shell/MySlideShowViewController.h"

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/page_view_controller.h"
#include "shell/MySlideShowPageViewController.h"

namespace tandivo {

using platform::ui::PageViewController;
using platform::ui::ViewController;

MySlideShowViewController::MySlideShowViewController(std::string title, std::vector<platform::media::Image> images)
    : givenTitle_(std::move(title)), objectsToShow_(std::move(images)) {}

void MySlideShowViewController::viewDidLoad() {
    pageView_ = std::make_shared<platform::ui::View>();
    pageView_->setIdentifier("pageView");
    view()->addSubview(pageView_);
    pageController_ = ViewController::create<PageViewController>();
    // shared_from_this needs a shared_ptr that already owns this object, so this step cannot move
    // into the constructor.
    pageController_->setDataSource(std::static_pointer_cast<MySlideShowViewController>(shared_from_this()));
    pageController_->view()->setFrame(view()->bounds());
    // With no pictures getPageAtIndex(0) gives nullptr, so the container is then left without a
    // page.
    if (!objectsToShow_.empty()) pageController_->setPage(getPageAtIndex(0), false);
    addChild(pageController_);
    view()->addSubview(pageController_->view());
    updatePageIndex(0);
}

void MySlideShowViewController::viewWillAppear(bool) { updateColors(); }

void MySlideShowViewController::viewDidLayoutSubviews() {
    pageView_->setFrame(view()->bounds());
    pageController_->view()->setFrame(view()->bounds());
}

std::shared_ptr<MySlideShowPageViewController> MySlideShowViewController::getPageAtIndex(int64_t index) {
    platform::systemLog(platform::format("getPageAtIndex %ld", {index}));
    if (index < 0 || index >= static_cast<int64_t>(objectsToShow_.size())) return nullptr;
    auto page = ViewController::create<MySlideShowPageViewController>(
        objectsToShow_[static_cast<size_t>(index)],
        std::static_pointer_cast<MySlideShowViewController>(shared_from_this()));
    page->index = index;
    // The last valid index, not the count: five pictures give 4.
    page->totalPages = static_cast<int64_t>(objectsToShow_.size()) - 1;
    return page;
}

void MySlideShowViewController::updatePageIndex(int64_t index) {
    platform::assertMainQueue("MySlideShowViewController::updatePageIndex");
    platform::systemLog(platform::format("updatePageIndex %ld", {index}));
    platform::ui::BarButtonItem counter;
    counter.identifier = "pageCounter";
    // index counts from zero and the counter from one, so index 1 of five pictures reads "2/5".
    counter.title = platform::format("%ld/%lu", {index + 1, static_cast<uint64_t>(objectsToShow_.size())});
    navigationItem().setRightItem(std::move(counter));
    updateColors();
    currentPageIndex_ = static_cast<uint64_t>(index);
}

void MySlideShowViewController::close() {
    if (auto navigation = navigationController()) navigation->popToRoot(true);
}

void MySlideShowViewController::goBack() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MySlideShowViewController::updateColors() {
    // This method is public and may run before viewDidLoad has made pageView_; it then does
    // nothing.
    if (pageView_) pageView_->setBackgroundColor(platform::ui::Color::white());
}

int64_t MySlideShowViewController::indexOf(ViewController& page) const {
    // A page of another class carries no index, so the one last given to updatePageIndex stands
    // in.
    auto* slide = dynamic_cast<MySlideShowPageViewController*>(&page);
    return slide ? slide->index : static_cast<int64_t>(currentPageIndex_);
}

std::shared_ptr<ViewController> MySlideShowViewController::pageBefore(PageViewController&, ViewController& page) {
    const int64_t index = indexOf(page);
    updatePageIndex(index);
    if (index < 1) return nullptr;
    return getPageAtIndex(index - 1);
}

std::shared_ptr<ViewController> MySlideShowViewController::pageAfter(PageViewController&, ViewController& page) {
    const int64_t index = indexOf(page);
    updatePageIndex(index);
    // The size is made signed before the subtraction, so an empty list gives -1 instead of
    // wrapping to a huge number. With five pictures index 4 has no next page and index 3 gets page
    // 4.
    if (index >= static_cast<int64_t>(objectsToShow_.size()) - 1) return nullptr;
    return getPageAtIndex(index + 1);
}

int MySlideShowViewController::presentationCount(PageViewController&) {
    platform::systemLog("presentationCountForPageViewController");
    return 0;
}

}  // namespace tandivo
