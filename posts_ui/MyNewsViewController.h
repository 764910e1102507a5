#pragma once
// The news page, the first top-level screen: the posts of every news section (getAllSectionsForNewsPage),
// newest first, read a page at a time (SectionPages), one table section per post drawn as the rows of a
// list of posts, pull to refresh, a tap opening the post's page, the add button opening the editor, and in
// side-menu mode the menu button with a dot while the total badge is above 0. While visible it follows new
// posts (one reload per main-queue turn however many arrive together) and recounts. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/subscription.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "posts/MyTD_Post.h"
#include "posts_ui/CoalescedReload.h"
#include "posts_ui/LateralMenuButton.h"
#include "posts_ui/MyPostPreviewRows.h"
#include "posts_ui/SectionPages.h"
#include "shell/TopLevelScreen.h"

namespace platform::ui {
class Button;
class RefreshControl;
class TableView;
class View;
}  // namespace platform::ui

namespace tandivo {

class MyNewsViewController : public TopLevelScreen,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
public:
    static constexpr double kHeaderHeight = MyPostPreviewRows::kHeaderHeight;
    static constexpr double kEventHeaderHeight = MyPostPreviewRows::kEventHeaderHeight;
    static constexpr double kMediaHeight = MyPostPreviewRows::kMediaHeight;
    static constexpr double kFooterHeight = 40;

    MyNewsViewController();

    const std::vector<MyTD_Post>& toShow() const { return toShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // Side-menu mode only: the menu button and its dot; nullptr in tab-bar mode.
    std::shared_ptr<platform::ui::Button> buttonLeft() const { return menuButton_ ? menuButton_->button() : nullptr; }
    std::shared_ptr<platform::ui::View> badgeLateralMenu() const { return menuButton_ ? menuButton_->dot() : nullptr; }
    // How many times the list was rebuilt from the local store.
    int reloads() const { return reloads_; }

    // Rebuilds the list from the local store and reloads the table; ends a pull.
    void reloadData();
    void refreshLateralMenu();
    void addObservers();
    void removeObservers();
    void onClick_AddNews();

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
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    const MyTD_Post* postAt(int section) const;
    // A new post: the list is stale; one reload runs on the next main-queue turn.
    void postAdded();
    static std::vector<std::string> newsSectionIds();
    void showOlderPage();

    std::vector<MyTD_Post> toShow_;
    SectionPages pages_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::RefreshControl> refreshControl_;
    std::optional<LateralMenuButton> menuButton_;
    platform::Subscription lateralMenuListener_;
    platform::Subscription refreshNews_;
    CoalescedReload pendingReload_;
    int reloads_ = 0;
};

}  // namespace tandivo
