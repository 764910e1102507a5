#pragma once
// The conversation screen's message list: one row per message the conversation handler holds (oldest
// first), its cell chosen by type and direction; each text analysed once for web and chat links; a tap on
// a web link highlights it and opens the mini browser, a long press on one opens the link sheet, on other
// text the copy/info menu; a tap on a picture opens the photo viewer; pictures come from the image cache,
// the message's file or a download. The scene "ChatMessagesTVC", embedded by its screen, which sets the
// host and handler (both held weakly). Once scrolled to the conversation's end it keeps showing the end
// whole while that is where it stands: rows measured, reloaded or resized, or the table made shorter (the
// keyboard, the screen's own layout) leave the last row above the table's bottom edge. Main queue only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat_engine/ChatMessage.h"
#include "chat_engine_ui/ChatMessageCell.h"
#include "platform/ui/popup_menu_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/text_range.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Label;
class LongPressGestureRecognizer;
class PopupMenu;
class TableView;
class TapGestureRecognizer;
class Timer;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatConversationHandler;
class ChatImageCache;
class ChatMessagesTableHost;

class ChatMessagesTVC : public platform::ui::ViewController,
                        public platform::ui::TableViewDataSource,
                        public platform::ui::TableViewDelegate,
                        public platform::ui::PopupMenuDelegate {
public:
    static constexpr const char* kCellMessageInfo = "CellMessageInfo";
    static constexpr const char* kCellImageRight = "CellImageRight";
    static constexpr const char* kCellImageLeft = "CellImageLeft";
    static constexpr const char* kCellMessageRight = "CellMessageRight";
    static constexpr const char* kCellMessageLeft = "CellMessageLeft";
    static constexpr const char* kNoMessagesCell = "noMessagesCell";
    static constexpr const char* kSegueWebView = "webView";
    static constexpr const char* kSegueInfo = "info";
    static constexpr double kEstimatedRowHeight = 49.5;
    static constexpr int64_t kHighlightMs = 500;

    // What a selected link is.
    enum class LinkKind { URL, CHATLINK };

    std::weak_ptr<ChatMessagesTVC> weakSelf();

    void setVc(std::weak_ptr<ChatMessagesTableHost> vc) { vc_ = std::move(vc); }
    void setConversationHandler(std::weak_ptr<ChatConversationHandler> handler) { conversationHandler_ = std::move(handler); }

    void reloadDataTableView();
    // The whole table reloads, whatever the index.
    void reloadDataTableViewOnIndex(int index);
    void scrollToLastMessage(bool animated);
    void messageUpdated(const ChatMessage& message);
    void messageDeleted(const ChatMessage& message);

    // The cells' recognisers.
    void tapOnCell(platform::ui::TapGestureRecognizer& recognizer);
    void longTapOnCell(platform::ui::LongPressGestureRecognizer& recognizer);

    // The links of the message's text, once per message id.
    void analyzeMessageText(const ChatMessage& message);
    bool isOutgoing(const ChatMessage& message) const;
    void downloadImage(const ChatMessage& message, platform::ui::IndexPath indexPath);
    bool isIndexPathVisible(platform::ui::IndexPath indexPath) const;
    // The UTF-16 index of the character of label under point (label's coordinates), if any.
    static std::optional<size_t> indexOfCharacterInLabel(const platform::ui::Label& label, platform::ui::Point point);
    void highlightTappedLinkWithTimeout(bool timeout);
    void unhighlightTappedLink();
    void endHighlight();
    void copy_action();
    void info_action();

    // Table.
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::optional<double> estimatedHeightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell& cell,
                         platform::ui::IndexPath indexPath) override;
    void didScroll(platform::ui::ScrollView&) override;
    void popupMenuDidDisappear(platform::ui::PopupMenu&) override;

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::PopupMenu> popupMenu() const { return popupMenu_; }
    const ChatRowComponents& rowComponents() const { return rowComponents_; }
    const std::string& selectedHighlightLink() const { return selectedHighlightLink_; }
    std::optional<LinkKind> selectedLinkKind() const { return selectedLinkKind_; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;
    void viewDidLayoutSubviews() override;

private:
    const std::vector<ChatMessage>* messages() const;
    // Whether the table's bottom edge stands at the end of its rows: past it a band shows where rows could,
    // which is no end to follow.
    bool showsEnd() const;
    // Scrolled up to the first row: the handler's page before it, the row that stood first kept in place.
    void showOlderMessages();
    std::optional<ChatMessage> messageUnder(platform::ui::GestureRecognizer& recognizer) const;
    // Selects the link under the recogniser's point in label (chat links win over web links); answers
    // whether one was.
    bool selectLinkUnder(platform::ui::GestureRecognizer& recognizer, const platform::ui::Label& label,
                         const ChatMessage& message);
    void processTapOnTextMessage(platform::ui::TapGestureRecognizer& recognizer, const ChatMessage& message);
    void processTapOnImageMessage(const ChatMessage& message);
    void processLongTapOnTextMessage(platform::ui::LongPressGestureRecognizer& recognizer, const ChatMessage& message);
    void showCustomPopupMenu(platform::ui::LongPressGestureRecognizer& recognizer);
    void setupMenuForSelectedLink();
    void setHighlight(bool on);
    // Shows image in the row's cell when it still shows message.
    void showImage(const ChatMessage& message, platform::ui::IndexPath indexPath,
                   const std::shared_ptr<const platform::media::Image>& image);

    std::weak_ptr<ChatMessagesTableHost> vc_;
    std::weak_ptr<ChatConversationHandler> conversationHandler_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::map<int, double> rowHeights_;
    // Whether the table stood at its end when last scrolled or laid out: a layout that leaves it short of
    // the end then takes it there again.
    bool followsEnd_ = false;
    // Set while scrolling to the end, which lays the table out in turn.
    bool following_ = false;
    // Where the table stood when last scrolled: a table laid out from its top has not been scrolled up.
    double lastOffsetY_ = 0;
    bool askingOlder_ = false;  // an older page asked of the handler, not answered yet
    ChatRowComponents rowComponents_;
    std::shared_ptr<platform::ui::PopupMenu> popupMenu_;
    std::optional<ChatMessage> selectedMessage_;
    std::string selectedText_;
    std::shared_ptr<platform::ui::Label> selectedHighlightLabel_;
    platform::ui::TextRange selectedHighlightRange_;
    std::string selectedHighlightLink_;
    std::optional<LinkKind> selectedLinkKind_;
    std::shared_ptr<platform::ui::Timer> highlightTimer_;
};

}  // namespace tandivo::chat
