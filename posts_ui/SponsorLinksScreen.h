#pragma once
// What the sponsor contacts and utilities pages share: a titled table of one-label rows with the
// disclosure indicator and automatic heights, the tab bar hidden and the navigation bar shown again at
// each appearance (the web page they open hides it), and the push of that web page. Pushed per opening
// from the sponsor page; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}

namespace tandivo {

class SponsorLinksScreen : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // The page title as shown.
    const std::string& pageTitle() const { return pageTitle_; }

    void reloadData();
    void onClick_back();

    // A cleared one-label row of table (registered under kCellAutoIdentifier) showing text after
    // textIndent, with the disclosure indicator; the sponsor page's plain rows too.
    static std::shared_ptr<platform::ui::TableViewCell> linkRow(platform::ui::TableView& table, const std::string& text,
                                                                double textIndent = 0);

    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return platform::ui::TableView::kEstimatedRowHeight;
    }

protected:
    // titleKey: the page title's string-table key; tableName: the table's identifier.
    SponsorLinksScreen(std::string titleKey, std::string tableName);

    // Pushes the in-app web page for url under title.
    void openWebPage(const std::string& url, const std::string& title);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::string titleKey_;
    std::string tableName_;
    std::string pageTitle_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
