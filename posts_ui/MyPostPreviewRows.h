#pragma once
// The rows of a post in a list of posts, shared by the news feed, the post lists and the sponsor news:
// the six cells registered under their reuse identifiers, and each row's cell dequeued, cleared
// (MyUtils::resetCell) and filled as the row plan says; and the two rows a post's own page fills its own
// way (the whole message, each attachment with its open button). Stateless; main queue only.
#include <memory>
#include <optional>

#include "posts/MyTD_Post.h"
#include "posts_ui/MyPostRowPlan.h"

namespace platform::ui {
class NavigationController;
class TableView;
class TableViewCell;
}  // namespace platform::ui

namespace tandivo {

class MyPostDetailsViewController;

class MyPostPreviewRows {
public:
    using Nav = std::weak_ptr<platform::ui::NavigationController>;

    static constexpr double kHeaderHeight = 60;
    static constexpr double kEventHeaderHeight = 80;
    static constexpr double kMediaHeight = 160;

    // How a list heads a post: by its type (an event's own header, which shows its title, so the title
    // row is not drawn), or always with its author (an event's title then shows as its own row).
    enum class Header { ByType, Author };

    MyPostPreviewRows() = delete;

    // The cells the list's header style uses: an author-only list leaves out the event header.
    static void registerCells(platform::ui::TableView& table, Header header = Header::ByType);

    // The cell of row of post (nullptr for a row past the plan); nav is where the header pushes.
    static std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                                   const MyTD_Post& post, int row, Nav nav,
                                                                   Header header = Header::ByType);

    // The height of row of post (nullopt past the plan); the footer's height is the list's own.
    static std::optional<double> heightForRow(const MyTD_Post& post, int row, double footerHeight,
                                              Header header = Header::ByType);

    // The row builders, one per part.
    static std::shared_ptr<platform::ui::TableViewCell> getProfilePart(const MyTD_Post& post,
                                                                       platform::ui::TableView& table, Nav nav,
                                                                       Header header = Header::ByType);
    static std::shared_ptr<platform::ui::TableViewCell> getTitlePart(const MyTD_Post& post,
                                                                     platform::ui::TableView& table);
    static std::shared_ptr<platform::ui::TableViewCell> getMessagePart(const MyTD_Post& post,
                                                                       platform::ui::TableView& table);
    static std::shared_ptr<platform::ui::TableViewCell> getMediaPart(const MyTD_Post& post,
                                                                     platform::ui::TableView& table);
    static std::shared_ptr<platform::ui::TableViewCell> getCommentsPart(const MyTD_Post& post,
                                                                        platform::ui::TableView& table);

    // A post's own page: the message whole, never cut.
    static std::shared_ptr<platform::ui::TableViewCell> getWholeMessagePart(const MyTD_Post& post,
                                                                            platform::ui::TableView& table);
    // A post's own page: the attachment of post with its download marks, and its open button calling the
    // page's openMedia.
    static std::shared_ptr<platform::ui::TableViewCell> getPageMediaPart(
        const MyTD_Post& post, const MyTD_Post_Main_Media& media, platform::ui::TableView& table,
        std::weak_ptr<MyPostDetailsViewController> page);
};

}  // namespace tandivo
