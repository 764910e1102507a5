/*
 * Shows a list of posts as a table in which each post is a table section and its parts are the
 * rows, so a section index is an index into toShow_. The mode, fixed at construction, decides
 * where postsOfMode takes the posts from. reloadData sorts them, replaces toShow_ and reloads the
 * table, whose callbacks then read only toShow_. In the paged modes a cell about to appear can
 * queue showOlderPage, which extends toShow_ through pages_. viewDidLoad has to run before
 * viewWillAppear and the layout, which use tableView_ unchecked.
 */
#include "posts_ui/MyPostSectionViewController.h"

#include <utility>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "posts_ui/PullTable.h"
#include "posts_ui/SectionPosts.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewRows.h"

namespace tandivo {

// The controller holds its own section value, so title and paging don't depend on the caller's
// object staying alive.
std::shared_ptr<MyPostSectionViewController> MyPostSectionViewController::initWithSection(const MyTD_Section& section) {
    return create<MyPostSectionViewController>(Mode::Section, section);
}

std::shared_ptr<MyPostSectionViewController> MyPostSectionViewController::initWithMyPost() {
    return create<MyPostSectionViewController>(Mode::MyPosts, std::nullopt);
}

std::shared_ptr<MyPostSectionViewController> MyPostSectionViewController::initWithMyFavoritePost() {
    return create<MyPostSectionViewController>(Mode::Favorites, std::nullopt);
}

std::shared_ptr<MyPostSectionViewController> MyPostSectionViewController::initWithAdminPost() {
    return create<MyPostSectionViewController>(Mode::AdminNews, std::nullopt);
}

// The factories pass a section only with Mode::Section. Given that mode and no section, the page
// has an empty title and no posts.
MyPostSectionViewController::MyPostSectionViewController(Mode mode, std::optional<MyTD_Section> section)
    : mode_(mode), section_(std::move(section)) {}

void MyPostSectionViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    switch (mode_) {
        case Mode::MyPosts: pageTitle_ = platform::localizedString("strlocSection_MyPost"); break;
        case Mode::Favorites: pageTitle_ = platform::localizedString("strlocSection_MyFavorite"); break;
        case Mode::AdminNews: pageTitle_ = platform::localizedString("strlocAdmin_News"); break;
        case Mode::Section: pageTitle_ = section_ ? section_->details.getTitleWithSpecialization() : ""; break;
    }
    navigationItem().setTitle(pageTitle_);
    auto self = std::static_pointer_cast<MyPostSectionViewController>(shared_from_this());
    // The closures below are kept by parts of this page, so they hold it weakly: a strong pointer
    // could keep the page alive after it is popped.
    const std::weak_ptr<MyPostSectionViewController> weak = self;
    // The administrators' news is read-only here: it has no add button at all.
    if (addButtonShown()) {
        platform::ui::BarButtonItem add;
        add.title = "+";
        add.identifier = "addPostButton";
        add.action = [weak] {
            if (auto shown = weak.lock()) shown->onClick_AddPost();
        };
        navigationItem().setRightItem(std::move(add));
    }

    auto made = PullTable::make(*this, self, self, "posts", platform::ui::TableView::kEstimatedRowHeight, [weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
    tableView_ = made.table;
    refreshControl_ = made.refresh;
    // The cells are registered before the first reload, which can already ask for them.
    MyPostPreviewRows::registerCells(*tableView_);
    reloadData();
}

void MyPostSectionViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Its title and add button are on the navigation bar, which the post's page hides.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    tableView_->setUserInteractionEnabled(true);
    // Returning from a post's page or the editor passes here too, so changes they left in the
    // local store show up.
    reloadData();
}

void MyPostSectionViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

// Called only in the paged modes. The ids are worked out anew on each call, so the administrator
// sections are those known at that moment; no section or no manager gives an empty list.
std::vector<std::string> MyPostSectionViewController::pagedSectionIds() const {
    if (mode_ == Mode::Section) {
        return section_ ? std::vector<std::string>{section_->details.sectionId} : std::vector<std::string>{};
    }
    const auto sections = MyTandivo::dataManager().sectionsManager();
    return sections ? SectionPages::idsOf(sections->getAllSectionsTypeAdmin()) : std::vector<std::string>{};
}

// Favourites and own posts come whole in one call; the other two modes go through pages_, which
// remembers what was read, hence not const.
std::vector<MyTD_Post> MyPostSectionViewController::postsOfMode() {
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts) return {};
    switch (mode_) {
        case Mode::Favorites: return posts->getAllPostsFavorite();
        case Mode::MyPosts: return posts->getAllMyPosts();
        case Mode::AdminNews:
        case Mode::Section: return pages_.read(pagedSectionIds());
    }
    return {};
}

// toShow_ is extended in place and not sorted again here, so newest-first order rests on
// appendOlder. When that returns false the table is left as it is.
void MyPostSectionViewController::showOlderPage() {
    if (pages_.appendOlder(pagedSectionIds(), toShow_) && tableView_) tableView_->reloadData();
}

void MyPostSectionViewController::willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&,
                                                  platform::ui::IndexPath indexPath) {
    // The section index is the post's index: with 20 posts shown, the last is section 19. Every
    // row of a post comes through here, not just its first.
    if (!paged() || !pages_.asksOlderAt(indexPath.section, toShow_.size())) return;
    // After the table's layout that shows the cell, not inside it.
    const std::weak_ptr<MyPostSectionViewController> weak =
        std::static_pointer_cast<MyPostSectionViewController>(shared_from_this());
    platform::Device::current().mainQueue().async([weak] {
        // The page may be gone by the time the task runs; then nothing is read.
        if (auto shown = weak.lock()) shown->showOlderPage();
    });
}

void MyPostSectionViewController::reloadData() {
    platform::assertMainQueue("MyPostSectionViewController::reloadData");
    auto posts = postsOfMode();
    // The administrators' news mixes posts of several sections, so the order has to be made across
    // all of them.
    SectionPosts::sortNewestFirst(posts);
    // With no administrator sections the list empties too, and a pull ends: never a stale list or an
    // endless spinner.
    toShow_ = std::move(posts);
    // Before the view is loaded there is no table, and the posts are just kept. refreshControl_ is
    // set together with tableView_, so this one check covers both.
    if (!tableView_) return;
    tableView_->reloadData();
    refreshControl_->endRefreshing();
}

// The pointer leads into toShow_ and holds only until the list is next replaced or extended: use
// it at once, don't store it. Callers treat null as no such post.
const MyTD_Post* MyPostSectionViewController::postAt(int section) const { return SectionPosts::at(toShow_, section); }

int MyPostSectionViewController::numberOfRows(platform::ui::TableView&, int section) {
    const MyTD_Post* post = postAt(section);
    // A post with a title and a message but no attachment has four rows: header, title, message,
    // footer.
    return post ? static_cast<int>(MyPostRowPlan::of(*post).size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostSectionViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return nullptr;
    return MyPostPreviewRows::cellForRow(table, *post, indexPath.row, navigationController());
}

std::optional<double> MyPostSectionViewController::heightForRow(platform::ui::TableView&,
                                                                platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    if (!post) return std::nullopt;
    return MyPostPreviewRows::heightForRow(*post, indexPath.row, kFooterHeight);
}

std::optional<double> MyPostSectionViewController::estimatedHeightForRow(platform::ui::TableView&,
                                                                         platform::ui::IndexPath) {
    // The same estimate that viewDidLoad gives PullTable::make; change both together.
    return platform::ui::TableView::kEstimatedRowHeight;
}

// Only the section counts, so a tap on any row of a post opens the same page.
void MyPostSectionViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const MyTD_Post* post = postAt(indexPath.section);
    const auto navigation = navigationController();
    if (!post || !navigation) return;
    // The post's cloud listeners run before its page opens, so the page shows it current.
    if (auto posts = MyTandivo::dataManager().postsManager()) posts->synchPost(post->details.postId);
    // The page gets the id alone, not the copy in toShow_, which may be older than what synchPost
    // has just brought in.
    auto details = create<MyPostDetailsViewController>(post->details.postId);
    details->setHidesBottomBarWhenPushed(true);
    navigation->push(details, true);
}

void MyPostSectionViewController::onClick_Back() {
    if (const auto navigation = navigationController()) navigation->pop(true);
}

// The editor is told nothing of this list's mode or section. A new post appears here when
// viewWillAppear rebuilds the list, if it belongs to the mode.
void MyPostSectionViewController::onClick_AddPost() {
    const auto navigation = navigationController();
    if (!navigation) return;
    auto editor = create<MyPostModifierViewController>();
    editor->setHidesBottomBarWhenPushed(true);
    navigation->push(editor, true);
}

}  // namespace tandivo
