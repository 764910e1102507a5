/*
 * Shows a conversation's messages as table rows and handles scrolling, pictures, taps and long
 * presses on them. Rows are read straight from the conversation handler's list, which is held
 * weakly, so each use copes with its absence. A row's text is analysed for links before its cell
 * is configured, and the stored ranges later tell which link a finger hit. A hit fills the shared
 * selection (label, range, link, kind), which the highlight, the link sheet and the segue to the
 * browser then read, so selecting comes before all of them. Two flags keep following the end and
 * loading older messages from starting themselves again.
 */
#include "chat_engine_ui/ChatMessagesTVC.h"

#include <cmath>

#include "chat_engine/ChatConversationHandler.h"
#include "chat_engine/ChatImageCache.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine_ui/ChatImageMessageLeftCell.h"
#include "chat_engine_ui/ChatImageMessageRightCell.h"
#include "chat_engine_ui/ChatInfoMessageCell.h"
#include "chat_engine_ui/ChatInfoMessageTVC.h"
#include "chat_engine_ui/ChatMessageLinkMatcher.h"
#include "chat_engine_ui/ChatMessagesTableHost.h"
#include "chat_engine_ui/ChatMiniBrowserVC.h"
#include "chat_engine_ui/ChatPhotoItem.h"
#include "chat_engine_ui/ChatTextMessageLeftCell.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "chat_engine_ui/ChatWebAddress.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/photo_viewer_controller.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/timer.h"
#include "platform/ui/utf16.h"

namespace tandivo::chat {
namespace {

using platform::ui::IndexPath;
using platform::ui::TableView;

constexpr platform::ui::Color kMenuHighlight{0, 0.478, 1, 0.8};
constexpr double kMenuItemHeight = 30;
constexpr int kPlaceholderSide = 200;

// The range must lie inside the text before the index is compared, and subtracting avoids an
// overflowing sum. In a text of 20 units, location 4 with length 6 holds indexes 4 to 9; location
// 18 with length 5 is refused, since only 2 units are left.
bool contains(const ChatMessageComponents::Match& match, size_t index, size_t length) {
    return match.location <= length && match.length <= length - match.location && index >= match.location &&
           index < match.location + match.length;
}

}  // namespace

// Works only while a shared_ptr owns the controller, as shared_from_this needs one. Callbacks take
// this weak pointer so that a pending download or timer does not keep the controller alive.
std::weak_ptr<ChatMessagesTVC> ChatMessagesTVC::weakSelf() {
    return std::static_pointer_cast<ChatMessagesTVC>(shared_from_this());
}

// The table is the controller's whole view, so laying out view() lays out the rows.
void ChatMessagesTVC::loadView() {
    tableView_ = std::make_shared<TableView>();
    tableView_->setIdentifier("messagesTable");
    setView(tableView_);
}

void ChatMessagesTVC::viewDidLoad() {
    tableView_->setEstimatedRowHeight(kEstimatedRowHeight);
    tableView_->setRowHeight(TableView::kAutomaticDimension);
    // Bubbles stand apart by themselves: no lines between the rows.
    tableView_->setSeparatorStyle(TableView::SeparatorStyle::None);
    // The identifiers must match those cellForRow dequeues with, and each is tied to the cell
    // class it expects there.
    tableView_->registerCell<ChatInfoMessageCell>(kCellMessageInfo);
    tableView_->registerCell<ChatImageMessageRightCell>(kCellImageRight);
    tableView_->registerCell<ChatImageMessageLeftCell>(kCellImageLeft);
    tableView_->registerCell<ChatTextMessageRightCell>(kCellMessageRight);
    tableView_->registerCell<ChatTextMessageLeftCell>(kCellMessageLeft);
    tableView_->registerCell(kNoMessagesCell, [] {
        auto cell = std::make_shared<platform::ui::TableViewCell>();
        cell->setSelectionStyle(platform::ui::CellSelectionStyle::None);
        return cell;
    });
    const auto weak = weakSelf();
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    // Heights are kept by row number and links by message id; both start empty with a new table.
    rowHeights_.clear();
    rowComponents_.clear();

    // The menu is owned by this controller, so a strong capture in its actions would make a cycle
    // and neither would be freed.
    std::vector<platform::ui::PopupMenuItem> items{
        {platform::localizedString("copy"), [weak] { if (auto self = weak.lock()) self->copy_action(); }},
        {platform::localizedString("info"), [weak] { if (auto self = weak.lock()) self->info_action(); }},
    };
    popupMenu_ = std::make_shared<platform::ui::PopupMenu>(std::move(items));
    popupMenu_->setHighlightedColor(kMenuHighlight);
    popupMenu_->setItemHeight(kMenuItemHeight);
    // Without a navigation controller there is no bar to allow for, and its height counts as 0.
    const auto navigation = navigationController();
    const double statusBar = platform::ui::Application::current().screen().statusBarHeight;
    popupMenu_->setBarHeights(navigation ? navigation->navigationBar()->frame().height() : 0, statusBar);
    popupMenu_->setDelegate(weak);
}

// Borrows the handler's own list, or gives null once the handler is gone. Use the pointer at once
// and do not keep it: nothing here holds the handler after the return.
const std::vector<ChatMessage>* ChatMessagesTVC::messages() const {
    const auto handler = conversationHandler_.lock();
    return handler ? &handler->messages() : nullptr;
}

void ChatMessagesTVC::reloadDataTableView() {
    if (tableView_) tableView_->reloadData();
}

// The index is ignored: the whole table is reloaded, as for an updated or deleted message.
void ChatMessagesTVC::reloadDataTableViewOnIndex(int) { reloadDataTableView(); }

void ChatMessagesTVC::messageUpdated(const ChatMessage&) { reloadDataTableView(); }

void ChatMessagesTVC::messageDeleted(const ChatMessage&) { reloadDataTableView(); }

void ChatMessagesTVC::scrollToLastMessage(bool animated) {
    if (!tableView_) return;
    // Layout and scrolling below can call back into didScroll and viewDidLayoutSubviews. While
    // this flag is set both leave early, so neither starts another scroll or changes followsEnd_
    // halfway.
    following_ = true;
    view()->layoutIfNeeded();
    const auto* list = messages();
    const int count = list ? static_cast<int>(list->size()) : 0;
    // The list can be ahead of the table's rows until a reload. Scrolling is skipped then, as the
    // last message has no row yet.
    if (count > 0 && tableView_->numberOfRows(0) >= count) {
        tableView_->scrollToRow({0, count - 1}, TableView::ScrollPosition::Top, animated);
    }
    following_ = false;
    followsEnd_ = showsEnd();
}

// With a largest offset of 800, an offset of 799.7 counts as the end and 799 does not.
bool ChatMessagesTVC::showsEnd() const {
    // Offsets are sums of measured heights: half a point is no distance.
    return std::abs(tableView_->contentOffset().y - tableView_->maxOffsetY()) <= 0.5;
}

void ChatMessagesTVC::didScroll(platform::ui::ScrollView&) {
    const double y = tableView_->contentOffset().y;
    // True only on the step that reaches the top, not while resting there: going from 12 to 0.3
    // asks for older messages, going on from 0.3 to 0 does not.
    const bool upToTheTop = y <= 0.5 && lastOffsetY_ > 0.5;
    // Kept up to date even while following_ is set, so that the next scroll is compared with the
    // real previous offset.
    lastOffsetY_ = y;
    if (following_) return;
    followsEnd_ = showsEnd();
    if (upToTheTop) showOlderMessages();
}

// Asks the handler for one page at a time: askingOlder_ stays set until the answer comes, and
// calls in between do nothing.
void ChatMessagesTVC::showOlderMessages() {
    const auto handler = conversationHandler_.lock();
    if (!handler || askingOlder_) return;
    askingOlder_ = true;
    handler->loadOlderMessages([weak = weakSelf()](size_t added) {
        const auto self = weak.lock();
        if (!self) return;
        // Cleared before the early return below, so that an empty page does not block later
        // requests.
        self->askingOlder_ = false;
        if (added == 0 || !self->tableView_) return;
        // The rows measured so far moved down by the page.
        std::map<int, double> moved;
        // Heights are keyed by row, and the new page goes in front. With 20 messages added, the
        // height measured for row 3 moves to row 23; left in place, it would serve as the estimate
        // for another message.
        for (const auto& [row, height] : self->rowHeights_) moved[row + static_cast<int>(added)] = height;
        self->rowHeights_ = std::move(moved);
        self->tableView_->reloadData();
        // The row that was first now has the index added. Jumping to it without animation keeps
        // the reader at the message they had reached, not at the top of the new page.
        self->tableView_->scrollToRow({0, static_cast<int>(added)}, TableView::ScrollPosition::Top, false);
    });
}

// Keeps the last message in view when a layout moves the end, for instance when rows turn out
// taller than estimated. It scrolls only if the table stood at the end before, so someone reading
// further up is not pulled down.
void ChatMessagesTVC::viewDidLayoutSubviews() {
    if (following_ || !tableView_) return;
    if (followsEnd_ && !showsEnd()) scrollToLastMessage(false);
    followsEnd_ = showsEnd();
}

// ---- rows ----

int ChatMessagesTVC::numberOfRows(TableView&, int) {
    // Without a handler there is one row, which cellForRow fills with the plain cell. An empty
    // list gives no rows.
    const auto* list = messages();
    return list ? static_cast<int>(list->size()) : 1;
}

std::shared_ptr<platform::ui::TableViewCell> ChatMessagesTVC::cellForRow(TableView& table, IndexPath indexPath) {
    const auto* list = messages();
    // Covers the single row shown without a handler, and a row number the list no longer reaches
    // because it changed after the table last counted.
    if (!list || list->empty() || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= list->size()) {
        return table.dequeueReusableCell(kNoMessagesCell);
    }
    const ChatMessage& message = (*list)[static_cast<size_t>(indexPath.row)];
    // Has to run before any configure call below, since the cells read their links from
    // rowComponents_.
    analyzeMessageText(message);
    // Tested first, so an info message gets the info cell whoever sent it.
    if (message.mtype == ChatMessage::kTypeInfo) {
        auto cell = table.dequeue<ChatInfoMessageCell>(kCellMessageInfo);
        cell->configure(message, indexPath, rowComponents_);
        return cell;
    }
    const bool outgoing = isOutgoing(message);
    if (message.typeImage()) {
        const auto weak = weakSelf();
        // Runs when the cell's search for its picture ends, possibly much later. It therefore
        // holds copies of the message and the index path, not references into the list, which may
        // have changed by then.
        auto completion = [weak, message, indexPath](ChatImageMessageCell::ImagePtr image) {
            auto self = weak.lock();
            if (!self) return;
            ChatImageCache::getSharedInstance().addImage(image, message.messageId.value_or(""));
            // The result has gone to the cache by now, so a row that has scrolled away needs
            // nothing more. For a visible row, a null image means none was found and starts the
            // download.
            if (!self->isIndexPathVisible(indexPath)) return;
            if (image) self->showImage(message, indexPath, image);
            else self->downloadImage(message, indexPath);
        };
        auto& cache = ChatImageCache::getSharedInstance();
        if (outgoing) {
            auto cell = table.dequeue<ChatImageMessageRightCell>(kCellImageRight);
            cell->configure(message, *list, indexPath, *this, rowComponents_, cache, std::move(completion));
            return cell;
        }
        auto cell = table.dequeue<ChatImageMessageLeftCell>(kCellImageLeft);
        cell->configure(message, *list, indexPath, *this, rowComponents_, cache, std::move(completion));
        return cell;
    }
    if (outgoing) {
        auto cell = table.dequeue<ChatTextMessageRightCell>(kCellMessageRight);
        cell->configure(message, *list, indexPath, *this, rowComponents_);
        return cell;
    }
    auto cell = table.dequeue<ChatTextMessageLeftCell>(kCellMessageLeft);
    cell->configure(message, *list, indexPath, *this, rowComponents_);
    return cell;
}

std::optional<double> ChatMessagesTVC::heightForRow(TableView&, IndexPath) { return TableView::kAutomaticDimension; }

// Offers the height the row had when last displayed, which keeps offsets steadier than a general
// estimate. Rows not displayed yet, or recorded with height 0, fall back to the automatic one.
std::optional<double> ChatMessagesTVC::estimatedHeightForRow(TableView&, IndexPath indexPath) {
    const auto found = rowHeights_.find(indexPath.row);
    if (found != rowHeights_.end() && found->second > 0) return found->second;
    return TableView::kAutomaticDimension;
}

void ChatMessagesTVC::willDisplayCell(TableView&, platform::ui::TableViewCell& cell, IndexPath indexPath) {
    // By now the cell has its content, so this is a measured height; estimatedHeightForRow returns
    // it later and showOlderMessages shifts it.
    rowHeights_[indexPath.row] = cell.contentView()->frame().height();
}

// Runs the link search once per message id, however often the row is shown again; later calls find
// the entry and return.
void ChatMessagesTVC::analyzeMessageText(const ChatMessage& message) {
    const std::string id = message.messageId.value_or("");
    if (rowComponents_.count(id)) return;
    rowComponents_.emplace(id, ChatMessageLinkMatcher::analyze(message.text.value_or("")));
}

// Compares the sender with the host's own id. With the host gone every message counts as incoming.
bool ChatMessagesTVC::isOutgoing(const ChatMessage& message) const {
    const auto host = vc_.lock();
    return host && message.sender.value_or("") == host->senderId();
}

// ---- images ----

bool ChatMessagesTVC::isIndexPathVisible(IndexPath indexPath) const {
    if (!tableView_) return false;
    for (const IndexPath& visible : tableView_->indexPathsForVisibleRows()) {
        if (visible.row == indexPath.row && visible.section == indexPath.section) return true;
    }
    return false;
}

void ChatMessagesTVC::showImage(const ChatMessage& message, IndexPath indexPath,
                                const std::shared_ptr<const platform::media::Image>& image) {
    // Null when the table has no cell for the row, or when the cell there is not an image cell.
    auto cell = std::dynamic_pointer_cast<ChatImageMessageCell>(tableView_->cellForRow(indexPath));
    // The row may show another message by now: its cell was reused.
    if (!cell || cell->shownMessageId() != message.messageId.value_or("")) return;
    const bool incoming = !isOutgoing(message);
    if (incoming) tableView_->beginUpdates();
    cell->messageImageView->setImage(image ? std::optional<platform::media::Image>(*image) : std::nullopt);
    if (incoming) tableView_->endUpdates();
}

void ChatMessagesTVC::downloadImage(const ChatMessage& message, IndexPath indexPath) {
    const auto handler = conversationHandler_.lock();
    if (!handler) return;
    chatTrace(platform::format("Downloading image: %@", {message.imageURL().value_or("")}));
    const auto weak = weakSelf();
    handler->imageDownloader().downloadImage(
        message, indexPath,
        [weak, message](IndexPath answered, ChatImageDownloadManager::ImagePtr image, const platform::OptionalError& error) {
            if (error) platform::logFormat("Image downloaded with error. %@", {error->text()});
            auto self = weak.lock();
            if (!self) return;
            ChatImageCache::getSharedInstance().addImage(image, message.messageId.value_or(""));
            if (self->isIndexPathVisible(answered)) self->showImage(message, answered, image);
        });
}

// ---- taps ----

std::optional<ChatMessage> ChatMessagesTVC::messageUnder(platform::ui::GestureRecognizer& recognizer) const {
    const auto* list = messages();
    if (!list || !tableView_) return std::nullopt;
    const auto indexPath = tableView_->indexPathForRow(recognizer.locationInView(*tableView_));
    // The row comes from the table and the message from the list, so the row is checked against
    // the list's present size.
    if (!indexPath || indexPath->row < 0 || static_cast<size_t>(indexPath->row) >= list->size()) return std::nullopt;
    return (*list)[static_cast<size_t>(indexPath->row)];
}

void ChatMessagesTVC::tapOnCell(platform::ui::TapGestureRecognizer& recognizer) {
    const auto target = recognizer.view();
    chatTrace(platform::format("TAP on: %@", {target ? target->kindName() : std::string("nothing")}));
    const auto message = messageUnder(recognizer);
    if (!message) return;
    if (message->typeImage()) processTapOnImageMessage(*message);
    else processTapOnTextMessage(recognizer, *message);
}

void ChatMessagesTVC::processTapOnImageMessage(const ChatMessage& message) {
    ChatPhotoItem item;
    // The viewer takes the picture from the media folder, not from the image cache the rows use.
    auto image = message.imageFromMediaFolder();
    if (image.ok()) {
        item.image = std::move(*image.value);
    } else {
        // A file that holds no picture opens the viewer on an empty frame rather than nothing.
        item.placeholder = platform::media::Image(kPlaceholderSide, kPlaceholderSide, platform::media::Rgba{220, 220, 220, 255});
    }
    present(platform::ui::ViewController::create<platform::ui::PhotoViewerController>(
                std::vector<platform::ui::PhotoItem>{item}),
            true);
}

// Lays the text out in a box 100 points taller than the label, so a label of 200 by 40 is searched
// as 200 by 140. This leaves room for lines that do not fit the label's own height.
std::optional<size_t> ChatMessagesTVC::indexOfCharacterInLabel(const platform::ui::Label& label, platform::ui::Point point) {
    const platform::ui::Size size = label.frame().size;
    return label.characterIndex(point, {size.width, size.height + 100});
}

// Looks for a link at the touched character and, if there is one, makes it the current selection.
// On false nothing has been changed, and the former selection stays as it was.
bool ChatMessagesTVC::selectLinkUnder(platform::ui::GestureRecognizer& recognizer, const platform::ui::Label& label,
                                      const ChatMessage& message) {
    const auto index = indexOfCharacterInLabel(label, recognizer.locationInView(label));
    // Index and matches both count UTF-16 units, so the text is taken in those units too; in UTF-8
    // bytes the ranges would be off after the first non-ASCII character.
    const std::u16string units = label.attributedText() ? label.attributedText()->units()
                                                        : platform::ui::utf16::fromUtf8(label.text());
    // The test for empty text must come before size() - 1, which would wrap round to a huge
    // number. With 5 units, index 4 passes and 5 is refused.
    if (!index || units.empty() || *index > units.size() - 1) return false;
    const auto found = rowComponents_.find(message.messageId.value_or(""));
    if (found == rowComponents_.end()) return false;
    std::optional<ChatMessageComponents::Match> hit;
    std::optional<LinkKind> kind;
    for (const auto& match : found->second.urlsMatches) {
        if (contains(match, *index, units.size())) {
            hit = match;
            kind = LinkKind::URL;
            break;
        }
    }
    // Runs even after a web link was found and overwrites it, so a chat link wins where both
    // patterns cover the character.
    for (const auto& match : found->second.chatLinkMatches) {
        if (contains(match, *index, units.size())) {
            hit = match;
            kind = LinkKind::CHATLINK;
            break;
        }
    }
    if (!hit) return false;
    // Must come before the fields change: clearing works on the label and range still stored, and
    // afterwards the old highlight could not be found.
    unhighlightTappedLink();
    selectedHighlightLabel_ = std::static_pointer_cast<platform::ui::Label>(
        std::const_pointer_cast<platform::ui::View>(label.shared_from_this()));
    selectedHighlightRange_ = {hit->location, hit->length};
    selectedHighlightLink_ = platform::ui::utf16::toUtf8(std::u16string_view(units).substr(hit->location, hit->length));
    selectedLinkKind_ = kind;
    return true;
}

void ChatMessagesTVC::processTapOnTextMessage(platform::ui::TapGestureRecognizer& recognizer, const ChatMessage& message) {
    const auto label = std::dynamic_pointer_cast<platform::ui::Label>(recognizer.view());
    if (!label) {
        platform::logFormat("Error. recognizer.view is not UILabel for a message of type text.");
        return;
    }
    if (!selectLinkUnder(recognizer, *label, message)) return;
    // A chat link is only selected.
    if (selectedLinkKind_ != LinkKind::URL) return;
    chatTrace(platform::format("Opening link menu for: %@", {selectedHighlightLink_}));
    // Nothing on this path removes the highlight by hand, so the timer does.
    highlightTappedLinkWithTimeout(true);
    // The link travels in selectedHighlightLink_, which prepareForSegue reads, so the selection
    // must be complete here.
    performSegue(kSegueWebView);
}

void ChatMessagesTVC::longTapOnCell(platform::ui::LongPressGestureRecognizer& recognizer) {
    // One press reports several states while the finger stays down. Acting on Began alone opens
    // one menu per press.
    if (recognizer.state() != platform::ui::LongPressGestureRecognizer::State::Began) return;
    chatTrace("Long tap.");
    const auto message = messageUnder(recognizer);
    if (!message) return;
    // Remembered for the menu's info action, whose segue passes this message on.
    selectedMessage_ = message;
    if (message->typeImage()) {
        chatTrace("Processing tap on Image message. Not implemented.");
        return;
    }
    processLongTapOnTextMessage(recognizer, *message);
}

// A press beside any link opens the copy and info menu, a press on a web link opens the link
// sheet, and a press on a chat link only selects it.
void ChatMessagesTVC::processLongTapOnTextMessage(platform::ui::LongPressGestureRecognizer& recognizer,
                                                  const ChatMessage& message) {
    const auto label = std::dynamic_pointer_cast<platform::ui::Label>(recognizer.view());
    if (!label) return;
    if (!selectLinkUnder(recognizer, *label, message)) {
        showCustomPopupMenu(recognizer);
        return;
    }
    if (selectedLinkKind_ != LinkKind::URL) return;
    chatTrace(platform::format("Opening link menuc for: %@", {selectedHighlightLink_}));
    // No timer here: the highlight stays while the sheet is open, and the sheet's actions take it
    // off.
    highlightTappedLinkWithTimeout(false);
    setupMenuForSelectedLink();
}

// ---- highlight ----

void ChatMessagesTVC::setHighlight(bool on) {
    // Without a selected label there is nothing to do, so clearing may be called at any time.
    if (!selectedHighlightLabel_) return;
    // Starts from the label's styled text, so the link colours survive; only a label without one
    // starts from its plain text.
    platform::ui::StyledText text = selectedHighlightLabel_->attributedText().value_or(
        platform::ui::StyledText(selectedHighlightLabel_->text()));
    text.setBackgroundColor(on ? std::optional(platform::ui::Color::white()) : std::nullopt, selectedHighlightRange_);
    selectedHighlightLabel_->setAttributedText(std::move(text));
}

void ChatMessagesTVC::highlightTappedLinkWithTimeout(bool timeout) {
    // A timer left from an earlier tap would fire during the new highlight and end it too soon, so
    // it is stopped first, also when no new one is set.
    if (highlightTimer_) {
        highlightTimer_->invalidate();
        highlightTimer_.reset();
    }
    setHighlight(true);
    if (!timeout) return;
    const auto weak = weakSelf();
    highlightTimer_ = platform::ui::Timer::schedule(kHighlightMs, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->endHighlight();
    });
}

void ChatMessagesTVC::unhighlightTappedLink() { setHighlight(false); }

// Ends the highlight for good: stops the timer, clears the background, and only then lets go of
// the label, because clearing does nothing once the label is gone.
void ChatMessagesTVC::endHighlight() {
    if (highlightTimer_) {
        highlightTimer_->invalidate();
        highlightTimer_.reset();
    }
    unhighlightTappedLink();
    selectedHighlightLabel_.reset();
}

// ---- menu and sheet ----

void ChatMessagesTVC::showCustomPopupMenu(platform::ui::LongPressGestureRecognizer& recognizer) {
    const auto indexPath = tableView_->indexPathForRow(recognizer.locationInView(*tableView_));
    const auto cell = indexPath ? tableView_->cellForRow(*indexPath) : nullptr;
    if (!cell) return;
    // The parts are found by tag, so this works for any cell that carries a label and a balloon
    // under those tags; a cell without them gets no menu.
    const auto label = std::dynamic_pointer_cast<platform::ui::Label>(cell->viewWithTag(ChatMessageCell::kMessageLabelTag));
    const auto balloon = cell->viewWithTag(ChatMessageCell::kBalloonTag);
    if (!label || !balloon) return;
    // Copied now because the copy action runs later, when the cell may already show another
    // message.
    selectedText_ = label->text();
    // The balloon's corner goes through window coordinates into the table's, the space the menu is
    // shown in. The target takes its origin from the balloon but its size from the label.
    const platform::ui::Point origin = tableView_->convertFromWindow(balloon->convertToWindow(platform::ui::Point{0, 0}));
    const platform::ui::Rect target{origin.x, origin.y, label->frame().width(), label->frame().height()};
    // Called with false as the menu opens; popupMenuDidDisappear makes the matching call with
    // true.
    if (auto host = vc_.lock()) host->dismissKeyboardFromTableView(false);
    popupMenu_->showInView(tableView_, target, true);
}

void ChatMessagesTVC::popupMenuDidDisappear(platform::ui::PopupMenu&) {
    if (auto host = vc_.lock()) host->dismissKeyboardFromTableView(true);
}

void ChatMessagesTVC::copy_action() {
    platform::ui::Pasteboard::general().setString(selectedText_);
    chatTrace("Text copied!");
}

// Needs selectedMessage_, which the long press that opened the menu has set.
void ChatMessagesTVC::info_action() {
    chatTrace("Message info action!");
    performSegue(kSegueInfo);
}

void ChatMessagesTVC::setupMenuForSelectedLink() {
    const auto weak = weakSelf();
    // The actions hold their own copy, so they act on the link named in the sheet even if another
    // is selected meanwhile.
    const std::string link = selectedHighlightLink_;
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", link, platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({ChatLocal::translate("Open link"), platform::ui::AlertAction::Style::Default, [weak, link] {
                          chatTrace("Open link in browser");
                          // The link is text out of a message, so it is handed to the system only
                          // if it passes as a web address; otherwise it is just traced. The
                          // highlight is removed either way.
                          if (ChatWebAddress::isOpenable(link)) platform::ui::Application::current().openURL(link);
                          else chatTrace(platform::format("Not opened: %@ is no web address", {link}));
                          if (auto self = weak.lock()) self->unhighlightTappedLink();
                      }});
    sheet->addAction({ChatLocal::translate("Copy link"), platform::ui::AlertAction::Style::Default, [weak, link] {
                          chatTrace("Copy link");
                          platform::ui::Pasteboard::general().setString(link);
                          chatTrace("Link copied!");
                          if (auto self = weak.lock()) self->unhighlightTappedLink();
                      }});
    // Cancel has to clear the highlight as well, since it was set without a timer.
    sheet->addAction({ChatLocal::translate("Cancel"), platform::ui::AlertAction::Style::Default, [weak] {
                          chatTrace("cancel");
                          if (auto self = weak.lock()) self->unhighlightTappedLink();
                      }});
    // On a tablet the sheet points at the link's label.
    sheet->popoverAnchor().setSourceView(selectedHighlightLabel_);
    present(sheet, true);
}

void ChatMessagesTVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    chatTrace(platform::format("prepareForSegue: %@", {segue.identifier}));
    if (segue.identifier == kSegueWebView) {
        auto browser = std::dynamic_pointer_cast<ChatMiniBrowserVC>(segue.destination);
        // The browser may be the destination itself or the top controller of a navigation
        // controller. If neither holds, nothing is filled in.
        if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination)) {
            browser = std::dynamic_pointer_cast<ChatMiniBrowserVC>(navigation->topViewController());
        }
        if (!browser) return;
        browser->hiddenToolBar = true;
        browser->titlePage = "";
        browser->urlPage = selectedHighlightLink_;
    } else if (segue.identifier == kSegueInfo) {
        if (auto info = std::dynamic_pointer_cast<ChatInfoMessageTVC>(segue.destination)) {
            // With no message selected, the info screen is left as it was created.
            if (selectedMessage_) info->setMessage(*selectedMessage_);
        }
    }
}

}  // namespace tandivo::chat
