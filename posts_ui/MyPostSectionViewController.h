#pragma once
// A list of posts, newest first, each drawn as the rows of a list of posts: the posts of one section, the
// member's own, the member's favourites, or those of every administrator section. Rebuilt from the local
// store at each showing and pull; it follows no event while visible. A section's posts, and the
// administrators' news, are read a page at a time, the next as the member reaches the last one shown; a
// showing or pull reads again only the posts down to the oldest read, so a long section costs what the
// member has scrolled through. A tap opens the
// post's page; the add button (not in the administrator news) opens the editor. Pushed per opening; main
// queue only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "posts/MyTD_Post.h"
#include "posts/MyTD_Section.h"
#include "posts_ui/SectionPages.h"

namespace platform::ui {
class RefreshControl;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class MyPostSectionViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    enum class Mode { Section, MyPosts, Favorites, AdminNews };
    static constexpr double kFooterHeight = 30;

    static std::shared_ptr<MyPostSectionViewController> initWithSection(const MyTD_Section& section);
    static std::shared_ptr<MyPostSectionViewController> initWithMyPost();
    static std::shared_ptr<MyPostSectionViewController> initWithMyFavoritePost();
    static std::shared_ptr<MyPostSectionViewController> initWithAdminPost();

    MyPostSectionViewController(Mode mode, std::optional<MyTD_Section> section);

    Mode mode() const { return mode_; }
    const std::vector<MyTD_Post>& toShow() const { return toShow_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // The page title as shown.
    const std::string& pageTitle() const { return pageTitle_; }
    bool addButtonShown() const { return mode_ != Mode::AdminNews; }

    // Rebuilds the list from the local store and reloads the table; ends a pull.
    void reloadData();
    void onClick_Back();
    void onClick_AddPost();

    int numberOfSections(platform::ui::TableView&) override { return static_cast<int>(toShow_.size()); }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    // The last post shown coming into view asks for the section's next page.
    void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    const MyTD_Post* postAt(int section) const;
    // A section's list and the administrators' news read their sections a page at a time.
    bool paged() const { return mode_ == Mode::Section || mode_ == Mode::AdminNews; }
    std::vector<std::string> pagedSectionIds() const;
    std::vector<MyTD_Post> postsOfMode();
    void showOlderPage();

    Mode mode_;
    std::optional<MyTD_Section> section_;
    std::string pageTitle_;
    std::vector<MyTD_Post> toShow_;
    // The paged modes' posts as read so far.
    SectionPages pages_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::RefreshControl> refreshControl_;
};

}  // namespace tandivo
