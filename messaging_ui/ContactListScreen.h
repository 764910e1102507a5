#pragma once
// What the user search and the invite picker share: their own header (back on the left), the search bar
// over the member table, the member search (every stored member but the logged one at first, only the
// search button searches, its overlay while a search runs) sorted by last name, and a tap anywhere that
// only ends the search bar's editing. A subclass fills each row's accessory and answers its taps. Made
// per use and pushed; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging_ui/ContactSearch.h"
#include "platform/ui/search_bar_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"
#include "users/MyTD_User_Public.h"

namespace platform::ui {
class SearchBar;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class MyContactProfileTableViewCell;
class ScreenHeader;

class ContactListScreen : public platform::ui::ViewController,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public platform::ui::SearchBarDelegate {
public:
    static constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";

    void onClick_Back();
    // The shown list becomes the collected one, sorted, and the table redraws.
    void reloadData();

    const std::vector<MyTD_User_Public>& toShow() const { return toShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::SearchBar> searchBar() const { return searchBar_; }
    std::shared_ptr<ScreenHeader> header() const { return header_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return 1; }
    int numberOfRows(platform::ui::TableView&, int) override { return static_cast<int>(toShow_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    void searchButtonClicked(platform::ui::SearchBar& bar) override;

protected:
    // titleKey: the page title's string-table key.
    explicit ContactListScreen(std::string titleKey) : titleKey_(std::move(titleKey)) {}

    // The row of a filled cell: its accessory.
    virtual void configureRow(MyContactProfileTableViewCell& cell, const MyTD_User_Public& user) = 0;
    // A tap on the row of user.
    virtual void userSelected(const MyTD_User_Public& user) = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void viewTapped();

    std::string titleKey_;
    std::optional<ContactSearch> search_;
    std::vector<MyTD_User_Public> toShow_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::SearchBar> searchBar_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
