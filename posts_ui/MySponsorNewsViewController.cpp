#include "posts_ui/MySponsorNewsViewController.h"

#include <algorithm>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostRowPlan.h"
#include "posts_ui/PullTable.h"

namespace tandivo {

void MySponsorNewsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    pageTitle_ = platform::localizedString("strlocSponsor_News");
    navigationItem().setTitle(pageTitle_);
    auto self = std::static_pointer_cast<MySponsorNewsViewController>(shared_from_this());
    const std::weak_ptr<MySponsorNewsViewController> weak = self;
    platform::ui::BarButtonItem add;
    add.title = "+";
    add.identifier = "addNewsButton";
    add.action = [weak] {
        if (auto shown = weak.lock()) shown->onClick_AddNews();
    };
    navigationItem().setRightItem(std::move(add));

    auto made = PullTable::make(*this, self, self, "sponsorNews", MyPostPreviewRows::kEstimatedRowHeight, [weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
    tableView_ = made.table;
    refreshControl_ = made.refresh;
    MyPostPreviewRows::registerCells(*tableView_, kHeader);
    reloadData();
}

void MySponsorNewsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    tableView_->setUserInteractionEnabled(true);
    reloadData();
}

void MySponsorNewsViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MySponsorNewsViewController::reloadData() {
    platform::assertMainQueue("MySponsorNewsViewController::reloadData");
    std::vector<MyTD_Post> posts;
    const auto sections = MyTandivo::dataManager().sectionsManager();
    const auto postsManager = MyTandivo::dataManager().postsManager();
    if (sections && postsManager) {
        for (const MyTD_Section& section : sections->getAllSectionsTypeSponsor()) {
            auto ofSection = postsManager->getPostsOfSection(section.details.sectionId);
            posts.insert(posts.end(), std::make_move_iterator(ofSection.begin()),
                         std::make_move_iterator(ofSection.end()));
        }
    }
    std::stable_sort(posts.begin(), posts.end(), [](const MyTD_Post& a, const MyTD_Post& b) {
        return a.details.timestamp_creation > b.details.timestamp_creation;
    });
    // With no sponsor section the list empties too: a stale list or an endless pull is worse than none.
    toShow_ = std::move(posts);
    if (!tableView_) return;
    tableView_->reloadData();
    refreshControl_->endRefreshing();
}

const MyTD_Post* MySponsorNewsViewController::postAt(int section) const {
    if (section < 0 || static_cast<size_t>(section) >= toShow_.size()) return nullptr;
    return &toShow_[static_cast<size_t>(section)];
}

int MySponsorNewsViewController::numberOfRows(platform::ui::TableView&, int section) {
    const MyTD_Post* post = postAt(section);
    if (!post) return 0;
    if (auto posts = MyTandivo::dataManager().postsManager()) posts->synchPost(post->details.postId);
    return static_cast<int>(MyPostRowPlan::of(*post).size());
}

std::shared_ptr<platform::ui::TableViewCell> MySponsorNewsViewController::cellForRow(platform::ui::TableView& table,
                                                                                    platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return nullptr;
    return MyPostPreviewRows::cellForRow(table, *post, indexPath.row, navigationController(), kHeader);
}

std::optional<double> MySponsorNewsViewController::heightForRow(platform::ui::TableView&,
                                                                platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return std::nullopt;
    return MyPostPreviewRows::heightForRow(*post, indexPath.row, kFooterHeight, kHeader);
}

void MySponsorNewsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    const auto navigation = navigationController();
    if (!post || !navigation) return;
    navigation->push(create<MyPostDetailsViewController>(post->details.postId), true);
}

void MySponsorNewsViewController::onClick_AddNews() {
    if (const auto navigation = navigationController()) navigation->push(create<MyPostModifierViewController>(), true);
}

void MySponsorNewsViewController::onClick_back() {
    if (const auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
