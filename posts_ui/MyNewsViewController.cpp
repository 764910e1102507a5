/*
 * Draws one table section per post in toShow_, which reloadData() rebuilds through pages_ and
 * showOlderPage() extends. Loading, appearing, a pull and a new-post event all lead to
 * reloadData(), which also cancels a reload still waiting in pendingReload_. The table callbacks
 * look posts up in toShow_ by section index, so once the table exists a rebuilt or extended list
 * is followed by a table reload in the same call. The event subscriptions are held from appearing
 * to disappearing.
 */
#include "posts_ui/MyNewsViewController.h"

#include <utility>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "posts_ui/PullTable.h"
#include "posts_ui/SectionPosts.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewRows.h"
#include "posts_ui/MyPostRowPlan.h"
#include "shell/MySystem.h"

namespace tandivo {
MyNewsViewController::MyNewsViewController() : TopLevelScreen("strloc_tabbar_news") {}

void MyNewsViewController::viewDidLoad() {
    TopLevelScreen::viewDidLoad();
    auto self = std::static_pointer_cast<MyNewsViewController>(shared_from_this());
    const std::weak_ptr<MyNewsViewController> weak = self;
    if (MySystem::withLateralMenu()) {
        // Left empty in tab-bar mode, where refreshLateralMenu() then has nothing to do.
        menuButton_.emplace(*this, [weak] {
            if (auto shown = weak.lock()) shown->onClick_LateralMenu();
        });
    }
    platform::ui::BarButtonItem add;
    add.title = "+";
    add.identifier = "addNewsButton";
    add.action = [weak] {
        if (auto shown = weak.lock()) shown->onClick_AddNews();
    };
    navigationItem().setRightItem(std::move(add));
    refreshLateralMenu();

    auto made = PullTable::make(*this, self, self, "news", platform::ui::TableView::kEstimatedRowHeight, [weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
    tableView_ = made.table;
    refreshControl_ = made.refresh;
    MyPostPreviewRows::registerCells(*tableView_);
    reloadData();
}

void MyNewsViewController::viewWillAppear(bool animated) {
    TopLevelScreen::viewWillAppear(animated);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    addObservers();
    refreshLateralMenu();
    tableView_->setUserInteractionEnabled(true);
    // Posts added while the page was off screen sent it no event, since its subscriptions were
    // dropped, so the list is rebuilt on each appearance.
    reloadData();
}

void MyNewsViewController::viewWillDisappear(bool animated) {
    TopLevelScreen::viewWillDisappear(animated);
    removeObservers();
}

void MyNewsViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MyNewsViewController::addObservers() {
    // Starting from none means a repeated call still leaves one subscription per event.
    removeObservers();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const std::weak_ptr<MyNewsViewController> weak =
        std::static_pointer_cast<MyNewsViewController>(shared_from_this());
    lateralMenuListener_ = center.addObserver(MyTD_EVENT_UNREAD_MESSAGE_UPDATED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->refreshLateralMenu();
    });
    refreshNews_ = center.addObserver(MyTD_EVENT_POST_ADDED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->postAdded();
    });
}

void MyNewsViewController::removeObservers() {
    lateralMenuListener_.reset();
    refreshNews_.reset();
}

void MyNewsViewController::postAdded() {
    const std::weak_ptr<MyNewsViewController> weak =
        std::static_pointer_cast<MyNewsViewController>(shared_from_this());
    // Three events handled before the posted run starts cost one rebuild, and none of their own if
    // reloadData() runs for another reason first.
    pendingReload_.request([weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
}

void MyNewsViewController::reloadData() {
    platform::assertMainQueue("MyNewsViewController::reloadData");
    // This rebuild reads all that a waiting run would have read, so that run is dropped.
    pendingReload_.done();
    ++reloads_;
    // With no news sections the list empties too: a stale list or an endless pull is worse than none.
    toShow_ = pages_.read(newsSectionIds());
    // A call before viewDidLoad() has made the table still fills toShow_ and counts as a reload.
    if (!tableView_) return;
    tableView_->reloadData();
    refreshControl_->endRefreshing();
}

std::vector<std::string> MyNewsViewController::newsSectionIds() {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    // Without a sections manager the answer is an empty list, which the callers treat like having
    // no news sections.
    return sections ? SectionPages::idsOf(sections->getAllSectionsForNewsPage()) : std::vector<std::string>{};
}

void MyNewsViewController::showOlderPage() {
    // Reloading without new posts could display the last post again, which would ask for a page
    // again, and so on without end.
    if (pages_.appendOlder(newsSectionIds(), toShow_) && tableView_) tableView_->reloadData();
}

void MyNewsViewController::willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&,
                                           platform::ui::IndexPath indexPath) {
    if (!pages_.asksOlderAt(indexPath.section, toShow_.size())) return;
    // After the table's layout that shows the cell, not inside it.
    const std::weak_ptr<MyNewsViewController> weak =
        std::static_pointer_cast<MyNewsViewController>(shared_from_this());
    // Extending toShow_ and reloading from within the table's own display callback would change
    // the data under the layout in progress.
    platform::Device::current().mainQueue().async([weak] {
        if (auto shown = weak.lock()) shown->showOlderPage();
    });
}

void MyNewsViewController::refreshLateralMenu() {
    if (menuButton_) menuButton_->refresh();
}

// Null when the section has no post, which callers must check. They also finish with the pointer
// within their own call, because the next rebuild replaces the list.
const MyTD_Post* MyNewsViewController::postAt(int section) const { return SectionPosts::at(toShow_, section); }

int MyNewsViewController::numberOfRows(platform::ui::TableView&, int section) {
    return SectionPosts::rowsFollowingPost(toShow_, section);
}

std::shared_ptr<platform::ui::TableViewCell> MyNewsViewController::cellForRow(platform::ui::TableView& table,
                                                                             platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return nullptr;
    return MyPostPreviewRows::cellForRow(table, *post, indexPath.row, navigationController());
}

std::optional<double> MyNewsViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return std::nullopt;
    return MyPostPreviewRows::heightForRow(*post, indexPath.row, kFooterHeight);
}

void MyNewsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    // Only the section is looked at, so a tap on any row of a post opens that post.
    const MyTD_Post* post = postAt(indexPath.section);
    const auto navigation = navigationController();
    if (!post || !navigation) return;
    // The details page gets just the id and reads the post itself, so it doesn't depend on this
    // list staying unchanged.
    auto details = create<MyPostDetailsViewController>(post->details.postId);
    details->setHidesBottomBarWhenPushed(true);
    navigation->push(details, true);
}

void MyNewsViewController::onClick_AddNews() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // Made without a post, unlike the details page, which hands the editor the post to modify.
    auto editor = create<MyPostModifierViewController>();
    editor->setHidesBottomBarWhenPushed(true);
    navigation->push(editor, true);
}

}  // namespace tandivo
