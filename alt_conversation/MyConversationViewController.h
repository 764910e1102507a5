#pragma once
// One conversation shown as chat bubbles: its own header (name, picture, second line), the messages in an
// inverted list kept newest first, and the input panel. Loads from the local store around the oldest
// unread message (else the newest ones), pages older messages from the store and the cloud and newer ones
// from the store, inserts each message once at its time-ordered place, refreshes delivery marks, sends
// texts and keeps the top message in place when the text size changes. Layouts are measured on the
// screen's serial layout queue; everything else, the list included, lives on the main queue. Made with
// ViewController::create and pushed; an event or answer that comes once the screen is gone does nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "alt_conversation/MyConversationCellActions.h"
#include "alt_conversation/TGChatInputTextPanelDelegate.h"
#include "conversations/MyTD_Conversation.h"
#include "conversations/MyTD_Message.h"
#include "conversations/MyTD_MessagesPageLimit.h"
#include "platform/foundation/bytes.h"
#include "platform/runtime/subscription.h"
#include "platform/ui/chat_collection_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform {
class Queue;
}

namespace tandivo {

class AltConversationHeader;
class TGChatInputTextPanel;

class MyConversationViewController : public platform::ui::ChatCollectionController,
                                     public MyConversationCellActions,
                                     public TGChatInputTextPanelDelegate {
public:
    static constexpr const char* kLayoutQueueLabel = "com.harvelin.tandivo.chat.layout";
    static constexpr MyTD_MessagesPageLimit kPreviousPageSize = MyTD_MessagesPageLimit::atMost(25);
    static constexpr MyTD_MessagesPageLimit kNextPageSize = MyTD_MessagesPageLimit::atMost(50);
    // Every stored message after the anchor (an arriving message, a return to the screen).
    static constexpr MyTD_MessagesPageLimit kAllNewer = MyTD_MessagesPageLimit::all();
    // A first load this short asks for older messages at once.
    static constexpr size_t kFewMessages = 19;
    static constexpr double kOlderEdgeSlack = 100;
    static constexpr int64_t kEndAddDelayMs = 10;

    explicit MyConversationViewController(std::string conversationId);
    ~MyConversationViewController() override;

    const std::string& conversationId() const { return conversationId_; }
    const std::optional<MyTD_Conversation>& conversation() const { return conversation_; }
    std::shared_ptr<AltConversationHeader> header() const { return header_; }
    std::shared_ptr<TGChatInputTextPanel> textPanel() const;
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    // The conversation record, then the header and the first load.
    void reloadData();
    void setupNavigationItems();
    void onClick_back();

    // The header ------------------------------------------------------------------------------------------

    // The picture and titles: the other member's profile (without the send row) in a one-to-one
    // conversation once the look-up finds the member, the settings in any other.
    void onClick_openProfile();
    // The settings button: the conversation's settings pushed, the bottom bar hidden.
    void onClick_Details();
    // The video button: the conversation's live session (see ConversationVideoCall).
    void onClick_videoCall();

    // The list (see the class comment) --------------------------------------------------------------------

    void loadMessages();
    // Stored messages before the oldest shown one, and those of its millisecond not shown yet.
    void fetchPreviousMessages();
    // Stored messages not shown yet from the millisecond of the newest shown one the cloud delivered on;
    // limit kAllNewer for all of them. A request that comes while one runs waits and runs after it.
    void fetchNextMessages(MyTD_MessagesPageLimit limit);
    // Gives a shown message's layout (and its cell, when on screen) the newer copy; whether it is shown.
    bool checkAndUpdateMessage(const MyTD_Message& message);
    // Newest first.
    std::vector<MyTD_Message> getAllMessagesShown() const;
    bool noMorePreviousDBMessagesToLoad() const { return noMorePrevious_; }
    bool noMoreNextDBMessagesToLoad() const { return noMoreNext_; }
    bool checkingPreviousMessages() const { return checkingPrevious_; }
    bool checkingNextMessages() const { return checkingNext_; }
    // Newer first: by creation time, equal times by id.
    static bool isNewer(const MyTD_Message& a, const MyTD_Message& b);

    // Re-measures every bubble for the new text size, keeping the top message where it was.
    void handleContentSizeCategoryDidChanged();

    // The panel and the cells ---------------------------------------------------------------------------

    void inputTextPanel(TGChatInputTextPanel& panel, const std::string& text) override;
    // The sheet offering the picture library, whose picker (message mode) sends a picked "IMAGE" here.
    void openAttachOption() override;
    // Under the overlay; a failed send shows the connection alert and keeps nothing for another try.
    void sendMediaImageMessage(platform::Bytes data, platform::Bytes thumbnail, std::string caption);
    // An "IMAGE" message's picture in the image viewer once its file comes; any other medium opens nothing.
    void openImageOnMessage(const MyTD_Message& message) override;
    // Another member's message in a group: the sheet opening the sender's profile with the send row.
    void openOnLongClickOnMessage(const MyTD_Message& message) override;
    // Ends text input; the link itself opens nothing.
    void didTapLink(platform::ui::ChatItemCell& cell, const nlohmann::json& userInfo) override;

    LayoutClass layoutClassFor(const std::any& item) const override;
    void didScroll(platform::ui::ScrollView& list) override;

protected:
    void didCreate() override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<platform::ui::ChatInputPanel> makeInputPanel(platform::ui::Rect frame) override;
    void registerCells(platform::ui::CollectionView& list) override;

private:
    enum class Direction { Older, Newer };
    // How a batch goes into the list once its layouts are measured.
    struct Insertion {
        bool animated = false;
        bool scrollToNewest = false;
        // The message to centre (the oldest unread of a first load) or to keep at the newest edge.
        std::optional<std::string> centreOn;
        std::optional<std::string> keepAtNewestEdge;
    };
    using Done = std::function<void()>;

    std::weak_ptr<MyConversationViewController> weakSelf();
    void placeHeaderAndContainer();
    void addInitialMessages(std::vector<MyTD_Message> messages);
    // Receipts, then the messages not shown yet measured on the layout queue and inserted; done runs on
    // the main queue once they are in (or at once when none is new).
    void addMessages(std::vector<MyTD_Message> messages, Insertion insertion, Done done);
    void insertMeasured(std::vector<MyTD_Message> messages,
                        std::vector<std::shared_ptr<platform::ui::ChatCellLayout>> layouts, const Insertion& insertion);
    // A page's answer merged; one that brings nothing new marks that end of the history reached when
    // endFound (an answer that ended its page and was not cut off by the link).
    void pageAnswered(Direction direction, const std::vector<MyTD_Message>& messages, MyTD_MessagesPageLimit limit,
                      const std::optional<std::string>& newestShown, bool endFound);
    void endAddMessages(Direction direction);
    void endAddMessagesInternal(Direction direction);
    // The item of a listed message, found by its time as listed in the ordered list.
    std::optional<int> itemOf(const std::string& messageId) const;
    // The shown messages a page in that direction is bounded by (MyTD_MessagesPageBound), read from that
    // end of the list: the oldest, or the newest the cloud delivered and those newer than it, each with the
    // others of its millisecond. The list is kept newest first, so the rows between are never walked.
    std::vector<MyTD_Message> messagesAtEdge(Direction direction) const;
    // The marks that moved while a screen covered this one, drawn on return.
    void refreshShownMarks();
    // Follows the receipts of the conversation's messages: drawn at once while shown, noted while covered.
    void followMarks();
    // The stored copy of the message given to its row, when listed.
    void refreshMarks(const std::string& messageId);
    void addObservers();
    void removeObservers();
    void showHUD();
    void hideHUD();

    std::string conversationId_;
    std::optional<MyTD_Conversation> conversation_;
    std::shared_ptr<AltConversationHeader> header_;
    std::shared_ptr<platform::ui::View> container_;
    std::shared_ptr<platform::Queue> layoutQueue_;
    std::weak_ptr<MyConversationCellActions> cellActions_;
    ScreenProgressOverlay overlay_;
    // Each listed message's creation time as listed: its place in the list, which is kept in that order.
    std::unordered_map<std::string, int64_t> shownTimes_;
    bool loaded_ = false;
    bool appearedBefore_ = false;
    bool checkingPrevious_ = false;
    bool checkingNext_ = false;
    bool nextAgain_ = false;
    bool noMorePrevious_ = false;
    bool noMoreNext_ = false;
    // Held while the screen shows (from its appearing to its disappearing).
    std::vector<platform::Subscription> observers_;
    platform::Subscription marksObserver_;
    // The messages whose receipts came while the screen was covered.
    std::set<std::string> marksMovedAway_;
    platform::Subscription textSizeObserver_;
};

}  // namespace tandivo
