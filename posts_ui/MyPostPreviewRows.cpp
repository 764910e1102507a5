/*
 * Turns a row number of a post into its cell and its height. Both cellForRow and heightForRow look
 * the number up in the same MyPostRowPlan::of list, so a row's cell and height agree as long as
 * the post is the same. Each builder dequeues a cell of its kind, clears it and fills it from the
 * post. eventHeader decides for both cell and height whether the post gets the event header, so a
 * list must pass the same Header value to registerCells, cellForRow and heightForRow.
 */
#include "posts_ui/MyPostPreviewRows.h"

#include "core/MyUtils.h"
#include "platform/ui/table_view.h"
#include "posts_ui/MyPostEventProfileTableViewCell.h"
#include "posts_ui/MyPostPreviewFooterTableViewCell.h"
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"
#include "posts_ui/MyPostPreviewProfileTableViewCell.h"
#include "posts_ui/MyPostPreviewTextTableViewCell.h"
#include "posts_ui/MyPostPreviewTitleTableViewCell.h"

namespace tandivo {
namespace {

// A cleared cell of that kind, ready to fill.
template <class Cell>
std::shared_ptr<Cell> dequeueCleared(platform::ui::TableView& table) {
    // Cleared before it is handed out, since a reused cell still shows its former row. A null from
    // the table is passed on, and the builders test for it before filling.
    auto cell = table.dequeue<Cell>(Cell::kReuseIdentifier);
    if (cell) MyUtils::resetCell(*cell);
    return cell;
}

// True only for an event in a ByType list; in an Author list an event is treated like any other
// post, in its cell, its height and its title row.
bool eventHeader(const MyTD_Post& post, MyPostPreviewRows::Header header) {
    return header == MyPostPreviewRows::Header::ByType && post.details.post_type == "TYPE_EVENT";
}

}  // namespace

void MyPostPreviewRows::registerCells(platform::ui::TableView& table, Header header) {
    table.registerCell<MyPostPreviewProfileTableViewCell>(MyPostPreviewProfileTableViewCell::kReuseIdentifier);
    // eventHeader is never true for an Author list, so such a list never dequeues this cell.
    if (header == Header::ByType) {
        table.registerCell<MyPostEventProfileTableViewCell>(MyPostEventProfileTableViewCell::kReuseIdentifier);
    }
    table.registerCell<MyPostPreviewTextTableViewCell>(MyPostPreviewTextTableViewCell::kReuseIdentifier);
    table.registerCell<MyPostPreviewMediaTableViewCell>(MyPostPreviewMediaTableViewCell::kReuseIdentifier);
    table.registerCell<MyPostPreviewFooterTableViewCell>(MyPostPreviewFooterTableViewCell::kReuseIdentifier);
    table.registerCell<MyPostPreviewTitleTableViewCell>(MyPostPreviewTitleTableViewCell::kReuseIdentifier);
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::cellForRow(platform::ui::TableView& table,
                                                                          const MyTD_Post& post, int row, Nav nav,
                                                                          Header header) {
    // Rows have no fixed meaning, as empty parts are left out. A post with a message and a picture
    // but no title has the plan Header, Message, Media, Footer: row 1 is the message, row 3 the
    // footer, and row 4 gives nullptr.
    const auto parts = MyPostRowPlan::of(post);
    if (row < 0 || static_cast<size_t>(row) >= parts.size()) return nullptr;
    switch (parts[static_cast<size_t>(row)]) {
        case MyPostRowPlan::Part::Header: return getProfilePart(post, table, std::move(nav), header);
        case MyPostRowPlan::Part::Title: return getTitlePart(post, table);
        case MyPostRowPlan::Part::Message: return getMessagePart(post, table);
        case MyPostRowPlan::Part::Media: return getMediaPart(post, table);
        case MyPostRowPlan::Part::Footer: return getCommentsPart(post, table);
    }
    return nullptr;
}

std::optional<double> MyPostPreviewRows::heightForRow(const MyTD_Post& post, int row, double footerHeight,
                                                      Header header) {
    const auto parts = MyPostRowPlan::of(post);
    if (row < 0 || static_cast<size_t>(row) >= parts.size()) return std::nullopt;
    // An event with a title and a message gets 80, 0, automatic and footerHeight in a ByType list,
    // but 60, automatic, automatic and footerHeight in an Author list.
    const bool event = eventHeader(post, header);
    switch (parts[static_cast<size_t>(row)]) {
        case MyPostRowPlan::Part::Header: return event ? kEventHeaderHeight : kHeaderHeight;
        // The event's header already shows its title.
        case MyPostRowPlan::Part::Title: return event ? 0 : platform::ui::TableView::kAutomaticDimension;
        case MyPostRowPlan::Part::Message: return platform::ui::TableView::kAutomaticDimension;
        case MyPostRowPlan::Part::Media: return kMediaHeight;
        case MyPostRowPlan::Part::Footer: return footerHeight;
    }
    return std::nullopt;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getProfilePart(const MyTD_Post& post,
                                                                              platform::ui::TableView& table, Nav nav,
                                                                              Header header) {
    // Held as the common base, so that both kinds of header are filled by the same setPost call.
    std::shared_ptr<PostHeaderCell> cell;
    if (eventHeader(post, header)) cell = dequeueCleared<MyPostEventProfileTableViewCell>(table);
    else cell = dequeueCleared<MyPostPreviewProfileTableViewCell>(table);
    if (cell) cell->setPost(post, std::move(nav));
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getTitlePart(const MyTD_Post& post,
                                                                            platform::ui::TableView& table) {
    // Also built for an event in a ByType list: the title row stays in the plan there and only its
    // height is 0, so the row numbers don't depend on the header style.
    auto cell = dequeueCleared<MyPostPreviewTitleTableViewCell>(table);
    if (cell) cell->setTitle(post.main.title);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getMessagePart(const MyTD_Post& post,
                                                                              platform::ui::TableView& table) {
    auto cell = dequeueCleared<MyPostPreviewTextTableViewCell>(table);
    // Only the cell gets the shortened text; the post itself keeps its whole message.
    if (cell) cell->setMessage(MyPostRowPlan::messagePreview(post.main.message));
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getMediaPart(const MyTD_Post& post,
                                                                            platform::ui::TableView& table) {
    auto cell = dequeueCleared<MyPostPreviewMediaTableViewCell>(table);
    // A list shows the first attachment only. The test matters when this is called directly for a
    // post without attachments: front() on an empty list is undefined, so the cell is returned
    // cleared instead. The true asks for a list's marks, without the download ones.
    if (cell && !post.main.medias.elements.empty()) {
        cell->setMedia(post.main.medias.elements.front(), post.details.postId, true);
    }
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getCommentsPart(const MyTD_Post& post,
                                                                               platform::ui::TableView& table) {
    auto cell = dequeueCleared<MyPostPreviewFooterTableViewCell>(table);
    if (cell) cell->setPost(post);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getWholeMessagePart(const MyTD_Post& post,
                                                                                   platform::ui::TableView& table) {
    // The same kind of cell as getMessagePart uses, so registerCells serves the page too; only the
    // cut is left out.
    auto cell = dequeueCleared<MyPostPreviewTextTableViewCell>(table);
    if (cell) cell->setMessage(post.main.message);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyPostPreviewRows::getPageMediaPart(
    const MyTD_Post& post, const MyTD_Post_Main_Media& media, platform::ui::TableView& table,
    std::weak_ptr<MyPostDetailsViewController> page) {
    auto cell = dequeueCleared<MyPostPreviewMediaTableViewCell>(table);
    // The caller picks the attachment, as a page shows each of them. The false lets the download
    // marks appear when the file is not valid, and passing the page is what makes the open button
    // visible.
    if (cell) cell->setMedia(media, post.details.postId, false, std::move(page));
    return cell;
}

}  // namespace tandivo
