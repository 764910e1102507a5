#pragma once
// A post's own page: its header, title, whole message and footer, then every attachment with its open
// button (one at a time, under the progress overlay). Its author gets the edit button; anyone else the
// favourite button of the post's state. The discussion button opens the post's public conversation,
// following it for a while first when the member does not follow it yet. Opening the page marks the post
// opened once; the post is read again at every appearance and after every favourite change. Made per
// opening by the lists of posts and pushed; answers that come after it is gone do nothing. Main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "posts/MyTD_Post.h"
#include "posts_ui/MyPostPreviewRows.h"
#include "posts_ui/MyPostRowPlan.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class Button;
class Label;
class TableView;
class View;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MyPostDetailsViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    static constexpr int kSectionPost = 0;
    static constexpr int kSectionMedias = 1;
    static constexpr double kHeaderHeight = MyPostPreviewRows::kHeaderHeight;
    static constexpr double kEventHeaderHeight = MyPostPreviewRows::kEventHeaderHeight;
    static constexpr double kFooterHeight = 35;
    static constexpr double kMediaHeight = 200;
    static constexpr double kBottomBarHeight = 50;

    static std::shared_ptr<MyPostDetailsViewController> initWithPost(const std::string& postId);
    explicit MyPostDetailsViewController(std::string postId) : postId_(std::move(postId)) {}

    const std::string& postId() const { return postId_; }
    // The post as last read; none until a read answered it.
    const std::optional<MyTD_Post>& post() const { return post_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::Label> pageTitle() const;
    std::shared_ptr<platform::ui::Button> modifyButton() const { return modifyButton_; }
    std::shared_ptr<platform::ui::Button> favoriteButton() const { return favoriteButton_; }
    std::shared_ptr<platform::ui::Button> favoriteNotButton() const { return favoriteNotButton_; }
    std::shared_ptr<platform::ui::Button> openConversationButton() const { return openConversationButton_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    // Reads the post (stored, else once from the cloud); its answer refreshes the table and the buttons on
    // the main queue. A post that cannot be read changes nothing.
    void reloadData();
    // Opens the attachment in the viewer of its file type, its file taken from the media cache or
    // downloaded first; a type without a viewer does nothing.
    void openMedia(const MyTD_Post_Main_Media& media);

    void onClick_back();
    // favoriteButton: the post stops being a favourite. favoriteNotButton: it becomes one.
    void onClick_favorite();
    void onClick_notFavorite();
    void onClick_openModify();
    void onClick_openConversation();

    int numberOfSections(platform::ui::TableView&) override { return 2; }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override {
        return platform::ui::TableView::kEstimatedRowHeight;
    }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyPostDetailsViewController> weakSelf();
    void showPost(MyTD_Post post);
    void setButtons();
    // Marks the post favourite or not; the answer comes back to favoriteChanged.
    void changeFavorite(bool favorite);
    // The answer of a favourite change: a refusal is told, then the page shows what is stored.
    void favoriteChanged(const std::optional<platform::Error>& error);
    void pushConversation(const std::string& conversationId);
    std::vector<MyPostRowPlan::Part> postParts() const;

    std::string postId_;
    std::optional<MyTD_Post> post_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::View> bottomBar_;
    std::shared_ptr<platform::ui::Button> modifyButton_;
    std::shared_ptr<platform::ui::Button> favoriteButton_;
    std::shared_ptr<platform::ui::Button> favoriteNotButton_;
    std::shared_ptr<platform::ui::Button> openConversationButton_;
};

}  // namespace tandivo
