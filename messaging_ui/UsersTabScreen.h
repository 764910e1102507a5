#pragma once
// What the users tab and its older form share: their own top bar (the navigation bar stays hidden) over a
// table of two rows, the logged member's picture row opening the profile editor and a second row opening
// the screen the subclass names, and the side-menu button's action. Made by a root (or a caller) at the
// bottom of a navigation stack; main queue only.
#include <memory>
#include <string>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo {

class TabHeader;

class UsersTabScreen : public platform::ui::ViewController,
                       public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";
    enum Section { ProfileRow, FindRow, SectionCount };

    // Opens the side menu.
    void onClick_LateralMenu();

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<TabHeader> header() const { return header_; }

    int numberOfSections(platform::ui::TableView&) override { return SectionCount; }
    int numberOfRows(platform::ui::TableView&, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    // titleKey: the page title's string-table key; findKey: the second row's.
    UsersTabScreen(std::string titleKey, std::string findKey);

    // The screen the second row pushes.
    virtual std::shared_ptr<platform::ui::ViewController> makeFindScreen() = 0;

    void viewDidLoad() override;
    // Hides the navigation bar, shows the tab bar and redraws the table.
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::shared_ptr<platform::ui::TableViewCell> profileCell(platform::ui::TableView& table);
    void pushHidingTabBar(std::shared_ptr<platform::ui::ViewController> screen);

    std::string titleKey_;
    std::string findKey_;
    std::shared_ptr<TabHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
