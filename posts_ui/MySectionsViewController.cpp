/*
 * Shows a table whose first two sections are fixed single rows and whose others each stand for one
 * entry of toShow_, so a table section minus kFixedSections gives the index in that vector.
 * reloadData() is the one place that replaces toShow_ and listMode_; it then has the table ask the
 * row methods again. Row count, cell choice and height are worked out separately from listMode_,
 * so a change of layout has to be made in all three. The table is created in viewDidLoad(), while
 * event subscriptions last only from viewWillAppear() to viewWillDisappear(), and their section
 * events reach reloadData() through pendingReload_.
 */
#include "posts_ui/MySectionsViewController.h"

#include <algorithm>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "posts_ui/PullTable.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostSectionViewController.h"
#include "posts_ui/MySectionBadgeTableViewCell.h"
#include "posts_ui/MySectionCountersTableViewCell.h"
#include "posts_ui/MySectionDescriptionTableViewCell.h"
#include "posts_ui/MySectionHeaderUITableViewCell.h"
#include "posts_ui/MySectionTableViewCell.h"
#include "shell/ImageResources.h"
#include "shell/MySystem.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

// Takes the identifier from the cell class itself, so the type asked for and the name it was
// registered under cannot drift apart. Callers still test the result for null.
template <class Cell>
std::shared_ptr<Cell> dequeue(platform::ui::TableView& table) {
    return table.dequeue<Cell>(Cell::kReuseIdentifier);
}

}  // namespace

MySectionsViewController::MySectionsViewController() : TopLevelScreen("strlocSection_Title") {}

void MySectionsViewController::viewDidLoad() {
    TopLevelScreen::viewDidLoad();
    auto self = std::static_pointer_cast<MySectionsViewController>(shared_from_this());
    // The button, bar item and table callbacks capture this weak pointer. A strong one would let
    // the screen own callbacks that own the screen, and it would never be freed.
    const std::weak_ptr<MySectionsViewController> weak = self;
    // Without the side menu menuButton_ stays empty, which is why refreshLateralMenu() and the
    // accessors test it first.
    if (MySystem::withLateralMenu()) {
        menuButton_.emplace(*this, [weak] {
            if (auto shown = weak.lock()) shown->onClick_LateralMenu();
        });
    }
    platform::ui::BarButtonItem add;
    add.title = "+";
    add.identifier = "addPostButton";
    add.action = [weak] {
        if (auto shown = weak.lock()) shown->onClick_openPostModifier();
    };
    navigationItem().setRightItem(std::move(add));
    refreshLateralMenu();

    auto made = PullTable::make(*this, self, self, "sections", platform::ui::TableView::kEstimatedRowHeight, [weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
    tableView_ = made.table;
    refreshControl_ = made.refresh;
    // Each class that cellForRow() or badgeRow() dequeues is registered before the first reload
    // below makes the table ask for rows. A new kind of row needs its line here too.
    tableView_->registerCell<MySectionHeaderUITableViewCell>(MySectionHeaderUITableViewCell::kReuseIdentifier);
    tableView_->registerCell<MySectionDescriptionTableViewCell>(MySectionDescriptionTableViewCell::kReuseIdentifier);
    tableView_->registerCell<MySectionCountersTableViewCell>(MySectionCountersTableViewCell::kReuseIdentifier);
    tableView_->registerCell<MySectionTableViewCell>(MySectionTableViewCell::kReuseIdentifier);
    tableView_->registerCell<MySectionBadgeTableViewCell>(MySectionBadgeTableViewCell::kReuseIdentifier);
    reloadData();
}

void MySectionsViewController::viewWillAppear(bool animated) {
    TopLevelScreen::viewWillAppear(animated);
    // Subscribing comes before the reload at the end of this method, which picks up whatever
    // changed while the page was covered and had no observers.
    addObservers();
    refreshLateralMenu();
    // A page shown earlier may have left the tab bar hidden, as the sponsor news page does.
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    tableView_->setUserInteractionEnabled(true);
    reloadData();
}

void MySectionsViewController::viewWillDisappear(bool animated) {
    TopLevelScreen::viewWillDisappear(animated);
    removeObservers();
}

void MySectionsViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MySectionsViewController::addObservers() {
    // Dropping the old subscriptions first makes a repeated call harmless: there is still one
    // observer per event.
    removeObservers();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const std::weak_ptr<MySectionsViewController> weak =
        std::static_pointer_cast<MySectionsViewController>(shared_from_this());
    lateralMenuListener_ = center.addObserver(MyTD_EVENT_UNREAD_MESSAGE_UPDATED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->refreshLateralMenu();
    });
    // Sections added, renamed or recounted on the cloud side show without a pull.
    observerSectionUpdate_ = center.addObserver(MyTD_EVENT_SECTIONS_UPDATED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->sectionsChanged();
    });
    // Goes to the same handler as the event above, so a change that posts both can still end in a
    // single reload.
    observerSectionCounters_ = center.addObserver(MyTD_EVENT_SECTIONS_UPDATED_COUNTERS, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->sectionsChanged();
    });
}

void MySectionsViewController::removeObservers() {
    lateralMenuListener_.reset();
    observerSectionUpdate_.reset();
    observerSectionCounters_.reset();
}

// Asks for a reload rather than running one, so a burst of events does not rebuild the table each
// time. The request is closed by the done() call in reloadData().
void MySectionsViewController::sectionsChanged() {
    const std::weak_ptr<MySectionsViewController> weak =
        std::static_pointer_cast<MySectionsViewController>(shared_from_this());
    pendingReload_.request([weak] {
        if (auto shown = weak.lock()) shown->reloadData();
    });
}

void MySectionsViewController::reloadData() {
    platform::assertMainQueue("MySectionsViewController::reloadData");
    // Runs for direct reloads as well as requested ones, since either brings the list up to date.
    pendingReload_.done();
    ++reloads_;
    // The root lives for the process: another member logged in on the Device reads their own.
    const std::string owner = MyTandivo::dbManager().loggedUserId().value_or("");
    // Has to come before the emptiness test below: clearing the old member's specialization is
    // what makes the lookup run again for the new one.
    if (owner != specializationOwner_) {
        specializationOwner_ = owner;
        currentSpecializationVisualized_.clear();
    }
    // If the public record is not there yet the value stays empty, so each later reload tries
    // again until it is found.
    if (currentSpecializationVisualized_.empty()) {
        if (const auto logged = MyTandivo::dataManager().userLoggedManager()) {
            if (const auto publicRecord = logged->getUserLoggedPublic()) {
                currentSpecializationVisualized_ = publicRecord->details.specialization;
            }
        }
    }
    // Starts empty, so without a sections manager the page shows only the two fixed rows, while
    // listMode_ keeps its last value.
    std::vector<MyTD_Section> sections;
    if (const auto manager = MyTandivo::dataManager().sectionsManager()) {
        sections = manager->getAllSectionsTypeNormalWithSpecialization(currentSpecializationVisualized_);
        listMode_ = manager->getSectionVisualizationMode() == kListMode;
    }
    // Stable, so sections with the same sequence keep the manager's order: A, B, C with sequences
    // 2, 1, 2 become B, A, C.
    std::stable_sort(sections.begin(), sections.end(), [](const MyTD_Section& a, const MyTD_Section& b) {
        return a.details.sequence < b.details.sequence;
    });
    // Replacing the vector invalidates every pointer sectionAt() gave out before.
    toShow_ = std::move(sections);
    // The data is kept even when the view is not loaded yet. viewDidLoad() sets the refresh
    // control together with the table, so this one test covers both.
    if (!tableView_) return;
    tableView_->reloadData();
    refreshControl_->endRefreshing();
}

void MySectionsViewController::refreshLateralMenu() {
    if (menuButton_) menuButton_->refresh();
}

// With three sections, table sections 2 to 4 give entries 0 to 2, while 1 (index -1) and 5 (index
// 3) give nullptr. The pointer is good only until the next reloadData(), so use it at once and do
// not store it.
const MyTD_Section* MySectionsViewController::sectionAt(int tableSection) const {
    const int index = tableSection - kFixedSections;
    if (index < 0 || static_cast<size_t>(index) >= toShow_.size()) return nullptr;
    return &toShow_[static_cast<size_t>(index)];
}

int MySectionsViewController::numberOfSections(platform::ui::TableView&) {
    return static_cast<int>(toShow_.size()) + kFixedSections;
}

int MySectionsViewController::numberOfRows(platform::ui::TableView&, int section) {
    if (section < kFixedSections) return 1;
    if (!sectionAt(section)) return 0;
    // List mode has header, description and counters; card mode has card and counters.
    return listMode_ ? 3 : 2;
}

std::shared_ptr<platform::ui::TableViewCell> MySectionsViewController::badgeRow(platform::ui::TableView& table,
                                                                               bool myPosts) {
    auto cell = dequeue<MySectionBadgeTableViewCell>(table);
    if (!cell) return nullptr;
    const auto counters = MyTandivo::dataManager().unreadMessageManager();
    cell->setMyText(platform::localizedString(myPosts ? "strlocSection_MyPost" : "strlocSection_MyFavorite"));
    cell->setIcon(ImageResources::imageNamed(myPosts ? "btn_modify_green_small.png" : "icon_favorite_row.png"));
    // Stays 0 when there is no unread message manager, so the row still appears.
    int64_t unread = 0;
    if (counters) {
        unread = myPosts ? counters->getPostsCreatedByMe_WithUnreadMessages()
                         : counters->getPostsFavorite_WithUnreadMessages();
    }
    cell->setUnreadNum(unread);
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MySectionsViewController::cellForRow(platform::ui::TableView& table,
                                                                                 platform::ui::IndexPath indexPath) {
    if (indexPath.section < kFixedSections) return badgeRow(table, indexPath.section == 0);
    const MyTD_Section* section = sectionAt(indexPath.section);
    if (!section) return nullptr;
    // The counters row closes a section in both modes, as row 2 in a list and row 1 with cards.
    // Handling it first leaves card mode with row 0 only, and list mode with rows 0 and 1.
    const int last = listMode_ ? 2 : 1;
    if (indexPath.row == last) {
        auto counters = dequeue<MySectionCountersTableViewCell>(table);
        if (counters) counters->setSection(*section);
        return counters;
    }
    if (!listMode_) {
        auto card = dequeue<MySectionTableViewCell>(table);
        if (card) card->setSection(*section);
        return card;
    }
    if (indexPath.row == 0) {
        auto header = dequeue<MySectionHeaderUITableViewCell>(table);
        if (header) header->setSection(*section);
        return header;
    }
    auto description = dequeue<MySectionDescriptionTableViewCell>(table);
    if (description) description->setSection(*section);
    return description;
}

std::optional<double> MySectionsViewController::heightForRow(platform::ui::TableView&,
                                                             platform::ui::IndexPath indexPath) {
    if (indexPath.section < kFixedSections) return kFixedRowHeight;
    if (listMode_) {
        switch (indexPath.row) {
            case 0: return kHeaderHeight;
            // The description is the one row without a fixed height; the table sizes it from its
            // content.
            case 1: return platform::ui::TableView::kAutomaticDimension;
            default: return kCountersHeight;
        }
    }
    return indexPath.row == 0 ? kCardHeight : kCountersHeight;
}

// Only the section index is read, so a tap on the header, description, card or counters of a
// section opens the same list.
void MySectionsViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const auto navigation = navigationController();
    if (!navigation) return;
    std::shared_ptr<MyPostSectionViewController> list;
    if (indexPath.section == 0) {
        list = MyPostSectionViewController::initWithMyPost();
    } else if (indexPath.section == 1) {
        list = MyPostSectionViewController::initWithMyFavoritePost();
    } else if (const MyTD_Section* section = sectionAt(indexPath.section)) {
        list = MyPostSectionViewController::initWithSection(*section);
    }
    // Still null when the index no longer matches an entry of toShow_; the tap then does nothing.
    if (!list) return;
    list->setHidesBottomBarWhenPushed(true);
    navigation->push(list, true);
}

void MySectionsViewController::onClick_openPostModifier() {
    const auto navigation = navigationController();
    if (!navigation) return;
    // The editor is given no section or post to start from.
    auto editor = create<MyPostModifierViewController>();
    editor->setHidesBottomBarWhenPushed(true);
    navigation->push(editor, true);
}

}  // namespace tandivo
