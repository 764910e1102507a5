#pragma once
// What the two post headers share (the author's and the event's): the post and the navigation stack they
// were given, the creation date, section, unread and new badges, and the steps of every fill: the cell's
// own texts cleared, the author asked for, the unread badge asked only for an "OPEN" discussion row, the
// new badge, and the post marked seen in a list. Answers for a post the cell no longer shows are dropped
// (PostCellFill). Made by a table's registration; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Post.h"
#include "posts_ui/PostCellFill.h"

namespace platform::ui {
class Label;
class NavigationController;
}  // namespace platform::ui

namespace tandivo {

struct MyTD_Section;
struct MyTD_User_Public;

class PostHeaderCell : public platform::ui::TableViewCell {
public:
    static constexpr double kBadgeSide = 24;

    PostHeaderCell();

    const std::optional<MyTD_Post>& post() const { return post_; }
    std::shared_ptr<platform::ui::NavigationController> nv() const { return nv_.lock(); }
    std::shared_ptr<platform::ui::Label> newsDate() const { return newsDate_; }
    std::shared_ptr<platform::ui::Label> sectionLabel() const { return sectionLabel_; }
    std::shared_ptr<platform::ui::Label> unreadLabel() const { return unreadLabel_; }
    std::shared_ptr<platform::ui::Label> newsLabel() const { return newsLabel_; }

    const PostCellFill& fill() const { return fill_; }

    // Keeps post and nav (where the header pushes), clears what the cell shows, asks for the author
    // (authorArrived follows when one comes back), sets both badges and marks the post seen in a list.
    void setPost(const MyTD_Post& post, std::weak_ptr<platform::ui::NavigationController> nav);

    void layoutSubviews() override;

protected:
    // The subclass's own outlets back to empty.
    virtual void clearOwnOutlets() = 0;
    // The author of the shown post, on the main queue.
    virtual void authorArrived(const MyTD_User_Public& user) = 0;
    // The creation date and the section line, as both headers show them.
    void setDateAndSection(int64_t creationMs, const std::optional<MyTD_Section>& section);
    // The section of the shown post, as stored.
    std::optional<MyTD_Section> shownSection() const;
    // Where the badges end: the room left of them for the texts.
    double textRight() const;

    std::optional<MyTD_Post> post_;
    std::weak_ptr<platform::ui::NavigationController> nv_;
    PostCellFill fill_;

private:
    void askUnreadBadge();
    void setUnreadNum(int64_t number);
    void setNewBadge();

    std::shared_ptr<platform::ui::Label> newsDate_;
    std::shared_ptr<platform::ui::Label> sectionLabel_;
    std::shared_ptr<platform::ui::Label> unreadLabel_;
    std::shared_ptr<platform::ui::Label> newsLabel_;
};

}  // namespace tandivo
