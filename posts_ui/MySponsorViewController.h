#pragma once
// The sponsor page, the fifth top-level screen: a short menu of the utility links, the administrators'
// news with its unread badge, the sponsor contacts and, only while "WITH_SPONSOR_SECTION" is exactly
// "ENABLED", the sponsor news with its badge. While visible it follows the unread counters and new posts
// (one reload per main-queue turn however many arrive together); in side-menu mode the menu button carries
// a dot while the total badge is above 0. A row pushes its screen with the bottom bar hidden. Made once by
// the root in use, at the bottom of its own navigation stack; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/subscription.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "posts_ui/CoalescedReload.h"
#include "posts_ui/LateralMenuButton.h"
#include "shell/TopLevelScreen.h"

namespace platform::ui {
class TableView;
}

namespace tandivo {

class MySponsorViewController : public TopLevelScreen,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 50;
    static constexpr const char* kSponsorSectionConstant = "WITH_SPONSOR_SECTION";
    static constexpr const char* kSponsorSectionEnabled = "ENABLED";
    enum class Row { Utils, AdminNews, Contacts, SponsorNews };

    MySponsorViewController();

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // Side-menu mode only: the menu button and its dot; nullptr in tab-bar mode.
    std::shared_ptr<platform::ui::Button> buttonLeft() const { return menuButton_ ? menuButton_->button() : nullptr; }
    std::shared_ptr<platform::ui::View> badgeLateralMenu() const { return menuButton_ ? menuButton_->dot() : nullptr; }
    // How many times the table was reloaded.
    int reloads() const { return reloads_; }
    // The row at that place of the table as last reloaded; none past the menu.
    std::optional<Row> rowAt(platform::ui::IndexPath indexPath) const;

    // Reads the constant again and reloads the table, whose badges read the counters as they draw.
    void reloadData();
    void refreshLateralMenu();
    void addObservers();
    void removeObservers();

    int numberOfSections(platform::ui::TableView&) override { return withSponsorNews_ ? 3 : 2; }
    int numberOfRows(platform::ui::TableView&, int section) override { return section == 1 ? 2 : 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override { return kRowHeight; }
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return kRowHeight;
    }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // A counter or a post changed: one refresh of the dot and the table on the next main-queue turn.
    void somethingChanged();

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::optional<LateralMenuButton> menuButton_;
    platform::Subscription lateralMenuListener_;
    platform::Subscription newPostListener_;
    CoalescedReload pendingReload_;
    // Read at each reload, so every callback of one table pass agrees.
    bool withSponsorNews_ = false;
    int reloads_ = 0;
};

}  // namespace tandivo
