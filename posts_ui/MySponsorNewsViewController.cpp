/*
 * Lists posts with one table section per entry of toShow_, the rows inside each section being laid
 * out by MyPostPreviewRows. reloadData() replaces the list through pages_, and showOlderPage()
 * extends it when willDisplayCell() sees that more is wanted. Both look up the sponsor section ids
 * afresh and pass them to pages_, which serves the two calls and so has to stay the same object
 * for the life of the list. The row methods find their post with postAt() and cope with an index
 * that has none.
 */
#include "posts_ui/MySponsorNewsViewController.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/PullTable.h"
#include "posts_ui/SectionPosts.h"

namespace tandivo {

void MySponsorNewsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    pageTitle_ = platform::localizedString("strlocSponsor_News");
    navigationItem().setTitle(pageTitle_);
    auto self = std::static_pointer_cast<MySponsorNewsViewController>(shared_from_this());
    // The add button and the pull callback hold the screen weakly, since the screen owns the
    // objects that keep them.
    const std::weak_ptr<MySponsorNewsViewController> weak = self;
    platform::ui::BarButtonItem add;
    add.title = "+";
    add.identifier = "addNewsButton";
    add.action = [weak] {
        if (auto shown = weak.lock()) shown->onClick_AddNews();
    };
    navigationItem().setRightItem(std::move(add));

    auto made = PullTable::make(*this, self, self, "sponsorNews", platform::ui::TableView::kEstimatedRowHeight, [weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
    tableView_ = made.table;
    refreshControl_ = made.refresh;
    // kHeader is also passed when cells are built and measured. The three uses must agree, or rows
    // would be asked for that were not registered or have the wrong height.
    MyPostPreviewRows::registerCells(*tableView_, kHeader);
    reloadData();
}

void MySponsorNewsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Its title and add button are on the navigation bar, which the post's page hides.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    tableView_->setUserInteractionEnabled(true);
    // With no event subscriptions here, this is how a post added or changed on a pushed page shows
    // up on return.
    reloadData();
}

void MySponsorNewsViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MySponsorNewsViewController::reloadData() {
    platform::assertMainQueue("MySponsorNewsViewController::reloadData");
    // With no sponsor section the list empties too: a stale list or an endless pull is worse than none.
    toShow_ = pages_.read(sponsorSectionIds());
    // The list is already updated at this point; only the drawing waits for viewDidLoad(), which
    // sets the table and the refresh control together.
    if (!tableView_) return;
    tableView_->reloadData();
    refreshControl_->endRefreshing();
}

std::vector<std::string> MySponsorNewsViewController::sponsorSectionIds() {
    const auto sections = MyTandivo::dataManager().sectionsManager();
    // Without a sections manager the result is an empty list of ids, handled like having no
    // sponsor section.
    return sections ? SectionPages::idsOf(sections->getAllSectionsTypeSponsor()) : std::vector<std::string>{};
}

// Adds to toShow_ in place, where reloadData() replaces it. The table is redrawn only if
// appendOlder() returns true, so reaching the end of the posts does not cause reload after reload.
void MySponsorNewsViewController::showOlderPage() {
    if (pages_.appendOlder(sponsorSectionIds(), toShow_) && tableView_) tableView_->reloadData();
}

void MySponsorNewsViewController::willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&,
                                                  platform::ui::IndexPath indexPath) {
    // The section index is the post's index, so it can be compared directly with the number of
    // posts loaded.
    if (!pages_.asksOlderAt(indexPath.section, toShow_.size())) return;
    // After the table's layout that shows the cell, not inside it.
    const std::weak_ptr<MySponsorNewsViewController> weak =
        std::static_pointer_cast<MySponsorNewsViewController>(shared_from_this());
    // By the time this runs the screen may be gone, hence the weak pointer. showOlderPage() reads
    // toShow_ afresh rather than relying on the index seen here.
    platform::Device::current().mainQueue().async([weak] {
        if (auto shown = weak.lock()) shown->showOlderPage();
    });
}

const MyTD_Post* MySponsorNewsViewController::postAt(int section) const { return SectionPosts::at(toShow_, section); }

int MySponsorNewsViewController::numberOfRows(platform::ui::TableView&, int section) {
    return SectionPosts::rowsFollowingPost(toShow_, section);
}

std::shared_ptr<platform::ui::TableViewCell> MySponsorNewsViewController::cellForRow(platform::ui::TableView& table,
                                                                                    platform::ui::IndexPath indexPath) {
    // Points into toShow_, so it must not be kept past a reload or an added page, either of which
    // can move the posts.
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return nullptr;
    return MyPostPreviewRows::cellForRow(table, *post, indexPath.row, navigationController(), kHeader);
}

std::optional<double> MySponsorNewsViewController::heightForRow(platform::ui::TableView&,
                                                                platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    // No post means no height of its own to give, matching the null cell above.
    if (!post) return std::nullopt;
    return MyPostPreviewRows::heightForRow(*post, indexPath.row, kFooterHeight, kHeader);
}

void MySponsorNewsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    const auto navigation = navigationController();
    if (!post || !navigation) return;
    // Any row of a post opens its page. Only the id is handed over, not the pointer into toShow_.
    navigation->push(create<MyPostDetailsViewController>(post->details.postId), true);
}

void MySponsorNewsViewController::onClick_AddNews() {
    // Nothing is reported back from the editor; the reload in viewWillAppear() picks up its
    // outcome.
    if (const auto navigation = navigationController()) navigation->push(create<MyPostModifierViewController>(), true);
}

void MySponsorNewsViewController::onClick_back() {
    if (const auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
