#pragma once
// The sections page, the second top-level screen: the member's own posts and favourites, each with the
// unread messages of their discussions, then the normal sections of the member's specialization by
// sequence, drawn as list rows or as cards as "SECTION_VISUALIZATION_MODE" says. A tap opens that list of
// posts; in side-menu mode the menu button carries a dot while the total badge is above 0. While visible
// it reloads once per main-queue turn when sections change. Made once by the root in use, at the bottom
// of its own navigation stack; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/subscription.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "posts/MyTD_Section.h"
#include "posts_ui/CoalescedReload.h"
#include "posts_ui/LateralMenuButton.h"
#include "shell/TopLevelScreen.h"

namespace platform::ui {
class RefreshControl;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class MySectionsViewController : public TopLevelScreen,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kListMode = "VISUALIZATION_MODE_1";
    static constexpr double kFixedRowHeight = 50;
    static constexpr double kHeaderHeight = 80;
    static constexpr double kCardHeight = 180;
    static constexpr double kCountersHeight = 30;
    // The my-posts and favourites rows come before the sections.
    static constexpr int kFixedSections = 2;

    MySectionsViewController();

    const std::vector<MyTD_Section>& toShow() const { return toShow_; }
    const std::string& currentSpecializationVisualized() const { return currentSpecializationVisualized_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // Side-menu mode only: the menu button and its dot; nullptr in tab-bar mode.
    std::shared_ptr<platform::ui::Button> buttonLeft() const { return menuButton_ ? menuButton_->button() : nullptr; }
    std::shared_ptr<platform::ui::View> badgeLateralMenu() const { return menuButton_ ? menuButton_->dot() : nullptr; }
    int reloads() const { return reloads_; }

    // Rebuilds the list from the local store and reloads the table; ends a pull.
    void reloadData();
    void refreshLateralMenu();
    void addObservers();
    void removeObservers();
    void onClick_openPostModifier();

    int numberOfSections(platform::ui::TableView&) override;
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return platform::ui::TableView::kEstimatedRowHeight;
    }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    const MyTD_Section* sectionAt(int tableSection) const;
    std::shared_ptr<platform::ui::TableViewCell> badgeRow(platform::ui::TableView& table, bool myPosts);
    void sectionsChanged();

    std::vector<MyTD_Section> toShow_;
    std::string currentSpecializationVisualized_;
    // Whose specialization that is: another member logged in on the Device reads it again.
    std::string specializationOwner_;
    // Read at each reload, so every row of one table pass agrees.
    bool listMode_ = true;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::RefreshControl> refreshControl_;
    std::optional<LateralMenuButton> menuButton_;
    platform::Subscription lateralMenuListener_;
    platform::Subscription observerSectionUpdate_;
    platform::Subscription observerSectionCounters_;
    CoalescedReload pendingReload_;
    int reloads_ = 0;
};

}  // namespace tandivo
