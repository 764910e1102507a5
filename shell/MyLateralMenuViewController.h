#pragma once
// The menu of the side-menu root: the five top-level screens as five one-row sections with unread badges,
// an entry choice putting that screen's navigation stack in front, the application icon badge, the
// member marked online on every choice, and a new log-in screen over the container on log-out or when the
// published minimum version rises above this build's. One per Device (instance()), made at launch in
// side-menu mode; its counters and observers start when its view loads, which the launch makes happen at
// once, long before the menu is first opened. Main queue only.
#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/RootObservers.h"
#include "shell/TopLevelScreens.h"

namespace platform::ui {
class SideMenuController;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class MyLateralMenuMainTableViewCell;

class MyLateralMenuViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    enum Entry { kEntryNews = 0, kEntryPosts = 1, kEntryChats = 2, kEntryUsers = 3, kEntrySponsor = 4 };
    static constexpr int kEntries = 5;
    static constexpr double kRowHeight = 50;

    // Made on first use with the five top-level screens.
    static std::shared_ptr<MyLateralMenuViewController> instance();

    MyLateralMenuViewController();

    // Keeps the container (weakly: the container holds the menu).
    void initWith(std::weak_ptr<platform::ui::SideMenuController> revealController);

    const TopLevelScreens& screens() const { return screens_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    // Shows the menu, then refreshes every badge.
    void openMenu();
    void closeMenu();

    // Each computes its entry's number, writes it into that entry's last built row (if any) and answers it.
    int64_t updateBadgeNews();
    int64_t updateBadgeDiscussions();
    int64_t updateBadgeChats();
    int64_t updateBadgeUsers();
    int64_t updateBadgeOptions();
    // The five, then the application icon badge: entries 1 and 2.
    void updateBadgeAll();

    void checkVersion(const nlohmann::json& minimumVersion);
    void showLoginScreen(bool force);
    void createDownloadNewVersion();

    int numberOfSections(platform::ui::TableView&) override { return kEntries; }
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override { return kRowHeight; }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    int64_t updateBadge(Entry entry, int64_t number);
    std::shared_ptr<platform::ui::ViewController> frontOf(int entry) const;
    void initObservers();

    std::shared_ptr<platform::ui::TableView> tableView_;
    std::weak_ptr<platform::ui::SideMenuController> revealController_;
    TopLevelScreens screens_;
    // The last row built for each entry (cellNews ... cellOptions): the badge updates write into them.
    std::shared_ptr<MyLateralMenuMainTableViewCell> cells_[kEntries];
    RootObservers observers_;
};

}  // namespace tandivo
