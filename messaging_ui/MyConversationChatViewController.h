#pragma once
// The live conversation screen of one conversation: its header (name, picture, participants, last-online
// time or the offline notice), one row per message, oldest first, opened at the oldest unread message
// (else the last one), paging back 25 older messages a pull, following new messages and receipts while it
// shows, and the growing input bar riding on the keyboard, which sends texts and attachments; media open
// in their viewers, the header's video button joins the conversation's live session, and the header and
// the rows of a group open members' profiles. Keeps no data of
// its own: everything is read through the data layer's managers. Made with ViewController::create and
// pushed on a navigation stack; main queue only: every data answer and event hops there before it
// touches the screen.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversation.h"
#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "messaging_ui/MyConversationShownMessages.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/geometry.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform {
struct Notification;
}
namespace platform::ui {
class TableView;
class View;
}  // namespace platform::ui

namespace tandivo {

class MyConversationHeader;
class MyConversationInput;

class MyConversationChatViewController : public platform::ui::ViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate {
public:
    static constexpr MyTD_MessagesPageLimit kPageSize = MyTD_MessagesPageLimit::atMost(25);
    static constexpr int64_t kEndAddMessagesDelayMs = 10;

    static constexpr const char* kCellText_In = "bCellMessage_Text_In_Identifier";
    static constexpr const char* kCellText_In_NoSender = "bCellMessage_Text_In_NoSender_Identifier";
    static constexpr const char* kCellText_Out = "bCellMessage_Text_Out_Identifier";
    static constexpr const char* kCellMediaImage_Out = "bCellMessage_MediaImage_Out_Identifier";
    static constexpr const char* kCellMediaImage_In = "bCellMessage_MediaImage_In_Identifier";
    static constexpr const char* kCellMediaImage_In_NoSender = "bCellMessage_MediaImage_In_NoSender_Identifier";
    static constexpr const char* kCellMediaVideo_Out = "bCellMessage_MediaVideo_Out_Identifier";
    static constexpr const char* kCellMediaVideo_In = "bCellMessage_MediaVideo_In_Identifier";
    static constexpr const char* kCellMediaVideo_In_NoSender = "bCellMessage_MediaVideo_In_NoSender_Identifier";
    static constexpr const char* kCellMediaDoc_Out = "bCellMessage_MediaDoc_Out_Identifier";
    static constexpr const char* kCellMediaDoc_In = "bCellMessage_MediaDoc_In_Identifier";
    static constexpr const char* kCellMediaDoc_In_NoSender = "bCellMessage_MediaDoc_In_NoSender_Identifier";
    static constexpr const char* kCellSystem = "bCellMessage_System_Identifier";

    // Keeps the conversation's id; nothing is read until the view loads.
    explicit MyConversationChatViewController(std::string conversationId);
    ~MyConversationChatViewController() override;

    const std::string& conversationId() const { return conversationId_; }
    // The record the opening answered, if any.
    const std::optional<MyTD_Conversation>& conversation() const { return conversation_; }
    // A copy of every shown message, in row order.
    std::vector<MyTD_Message> getAllMessagesShown() const { return toShow_.all(); }
    // The reuse identifier of message's row: by type, direction and the message's own conversation type.
    // A media file type no cell shows takes the document cell of its direction, any other message type
    // the system cell, so every message has a row.
    static const char* cellIdentifierFor(const MyTD_Message& message);

    // Opening, header and loading.
    void initializeConversation();
    void setupNavigationItems();
    void loadMessages();

    // Pages back from the first message shown, kPageSize at a time, until the history's start; those of
    // its millisecond not shown yet come too.
    void fetchPreviousMessagesForRefresh() { fetchPreviousMessages(false); }
    void fetchPreviousMessages(bool showProgress);
    // The stored messages not shown yet from the millisecond of the newest shown one the cloud delivered
    // on, at most limit. Asked again while one runs, it runs once more at that one's end.
    void fetchNextMessages(MyTD_MessagesPageLimit limit);
    // Marks the messages (own ones followed until read by all, others' received ones read), then on a
    // later turn of the main queue merges those not shown yet in creation order, before (onPrevious) or
    // after what shows, and scrolls the row of a target to the top or bottom of the view.
    void addMessages(std::vector<MyTD_Message> messages, bool onPrevious, std::optional<MyTD_Message> scrollToTop,
                     std::optional<MyTD_Message> scrollToBottom, bool scrollAnimated);
    // The messages not shown yet and not repeated in messages, in creation order.
    std::vector<MyTD_Message> getAllNonDuplicatedElements(const std::vector<MyTD_Message>& messages) const;
    void updateMessageToShow(const MyTD_Message& message);
    // Replaces the shown copy and fills its visible text or media cell again, without reloading the
    // table; answers whether such a cell showed.
    bool checkAndUpdateMessage(const MyTD_Message& message);
    void endAddMessages();
    void endAddMessagesInternal();

    void addObservers();
    void removeObservers();

    // Media and the live call. A media cell's tap: the medium in its viewer under the screen's overlay,
    // then the cell filled again.
    void openMediaOnMessage(const MyTD_Message& message);
    // The attach button: the sheet of sources, whose picked medium is sent to this conversation.
    void openAttachOption();
    // The header's video button: the conversation's live session.
    void onClick_videoCall();
    // The header's settings button: the conversation's settings.
    void onClick_Details();
    // A tap on the header's picture or titles: the other member's profile (without the send row) in a
    // one-to-one conversation, the settings in any other.
    void onClick_openProfile();

    // Members. A row's tap (openOnLongClickOnMessage:): for another member's message outside a one-to-one
    // conversation, the sheet whose action opens the sender's profile with the send row; nothing else.
    void openOnLongClickOnMessage(const MyTD_Message& message);
    // The member's profile pushed over this screen once the look-up brings the member back.
    void openUserProfile(const std::string& userId, bool sendEnabled);

    // Sending: the trimmed text of the bar. Sent: the bar is cleared; refused: the connection alert, and
    // the text stays.
    void inputTextPanel(MyConversationInput& bar, const std::string& text);
    // After a text or a medium is sent into a post's discussion: the post becomes a favourite of the member, so the
    // discussion stays followed, unless it already is one or the member wrote the post.
    void setFavorite();
    // Back: pops the screen; from a public group only visited (not followed, its post no favourite), once
    // the temporary follow has ended.
    void onClick_back();

    // The bar and the keyboard.
    void setupInputPanel();
    void viewTapped();
    void registerKeyboardNotifications();
    void unregisterKeyboardNotifications();
    void keyboardWillChangeFrame(const platform::Notification& notification);
    void keyboardDidChangeFrame(const platform::Notification& notification);
    // The bar grew or shrank to height.
    void inputPanel(MyConversationInput& bar, double height, double duration, int animationCurve);
    // The table's bottom inset becomes the keyboard's height plus what the bar grew above one line, and
    // the content keeps its place relative to the bottom edge (or goes to the bottom when asked).
    void adjustCollectionViewForSize(platform::ui::Size size, double keyboardHeight, double inputContainerHeight,
                                     bool scrollToBottom, double duration, int animationCurve);
    void stopScrollIfNeeded();

    std::shared_ptr<MyConversationHeader> header() const { return header_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::View> containerAll() const { return containerAll_; }
    std::shared_ptr<MyConversationInput> inputPanel() const { return inputPanel_; }
    double keyboardHeight() const { return keyboardHeight_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }
    bool noMorePreviousDBMessagesToLoad() const { return noMorePreviousDBMessagesToLoad_; }

    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int) override { return ""; }
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyConversationChatViewController> weakSelf();
    // Merges what a page or a fetch answered once addMessages has marked it.
    void mergeMessages(const std::vector<MyTD_Message>& messages, bool onPrevious,
                       const std::optional<MyTD_Message>& scrollToTop, const std::optional<MyTD_Message>& scrollToBottom,
                       bool scrollAnimated);
    void scrollToMessage(const MyTD_Message& target, bool top, bool animated);
    // The stored copies of the messages in visible rows, filled again.
    void refreshVisibleMessages();
    // The header parts by conversation type, and the answers they share: the name and an icon.
    void requestName(const MyTD_Conversation& conversation);
    MyTD_Conversation::ImageCompletion iconCompletion();
    void setupHeaderPrivateGroup(const MyTD_Conversation& conversation);
    void setupHeaderOneToOne(const MyTD_Conversation& conversation);
    void setupHeaderPublicGroup(const MyTD_Conversation& conversation);
    // An answered details line (last online, participants), shown unless the phone is offline.
    void showDetailsWhileConnected(const std::string& details);

    std::string conversationId_;
    std::optional<MyTD_Conversation> conversation_;
    MyConversationShownMessages toShow_;
    bool noMorePreviousDBMessagesToLoad_ = false;
    bool noMoreNextDBMessagesToLoad_ = false;
    bool checkingPreviuosMessages_ = false;
    bool checkingNextMessages_ = false;
    // A message-added event came while a fetch ran.
    bool nextMessagesPending_ = false;
    bool appearedBefore_ = false;
    double keyboardHeight_ = 0;

    ScreenProgressOverlay overlay_;
    std::shared_ptr<MyConversationHeader> header_;
    std::shared_ptr<platform::ui::View> containerAll_;
    std::shared_ptr<platform::ui::View> containerInput_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<MyConversationInput> inputPanel_;

    platform::Subscription observerMessageChatChanges_;
    platform::Subscription observerMessageRecipientChanges_;
    platform::Subscription observerConnectionChanges_;
    platform::Subscription observerDisconnectionChanges_;
    platform::Subscription observerKeyboardWillChangeFrame_;
    platform::Subscription observerKeyboardDidChangeFrame_;
};

}  // namespace tandivo
