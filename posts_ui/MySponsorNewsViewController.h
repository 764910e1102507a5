#pragma once
// The sponsor news: the posts of the sponsor sections of the member's specialization and of "ALL", newest
// first, each drawn as the rows of a list of posts, always under its author's header (an event's title
// then shows as its own row), read a page at a time (SectionPages), the next as the member reaches the last
// one shown. Rebuilt from the local store at each showing and pull; it follows no event.
// With no sponsor section the list empties and a pull ends. A tap opens the post's page and add opens the
// editor, both pushed keeping the bottom bar as it is. Pushed per opening from the sponsor page; main queue
// only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "posts/MyTD_Post.h"
#include "posts_ui/MyPostPreviewRows.h"
#include "posts_ui/SectionPages.h"

namespace platform::ui {
class RefreshControl;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class MySponsorNewsViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    static constexpr double kFooterHeight = 30;
    static constexpr MyPostPreviewRows::Header kHeader = MyPostPreviewRows::Header::Author;

    const std::vector<MyTD_Post>& toShow() const { return toShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // The page title as shown.
    const std::string& pageTitle() const { return pageTitle_; }

    // Rebuilds the list from the local store and reloads the table; ends a pull.
    void reloadData();
    void onClick_AddNews();
    void onClick_back();

    int numberOfSections(platform::ui::TableView&) override { return static_cast<int>(toShow_.size()); }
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
    // The last post shown coming into view asks for the next page.
    void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    const MyTD_Post* postAt(int section) const;
    static std::vector<std::string> sponsorSectionIds();
    void showOlderPage();

    std::string pageTitle_;
    std::vector<MyTD_Post> toShow_;
    SectionPages pages_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::RefreshControl> refreshControl_;
};

}  // namespace tandivo
