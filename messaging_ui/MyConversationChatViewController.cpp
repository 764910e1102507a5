/*
 * Runs the chat screen of one conversation: opens it, pages its messages both ways and keeps the
 * shown rows current. initializeConversation fetches the record, sets up the header and calls
 * loadMessages. Each batch, whether stored, paged or announced by an event, goes through
 * addMessages, which tells the messages manager about it and hops to mergeMessages, where new rows
 * enter toShow_ and the table together. endAddMessages then, after a delay, takes the HUD down and
 * lowers the checking flags that hold back a second fetch in the same direction. This state is for
 * the main queue only.
 */
#include "messaging_ui/MyConversationChatViewController.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_Messages_NetworkManager.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "core/MyTD_Utils.h"
#include "core/MyUtils.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MyConversationHeader.h"
#include "messaging_ui/MyConversationInput.h"
#include "messaging_ui/MyMessageMediaCell.h"
#include "messaging_ui/MyMessageTextCell.h"
#include "messaging_ui/MyMessageMediaVideo_In_NoSender_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaDoc_In_NoSender_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaDoc_In_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaDoc_Out_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaImage_In_NoSender_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaImage_In_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaImage_Out_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaVideo_In_TableViewCell.h"
#include "messaging_ui/MyMessage_MediaVideo_Out_TableViewCell.h"
#include "messaging_ui/MyMessage_System_TableViewCell.h"
#include "messaging_ui/MyMessage_Text_In_NoSender_TableViewCell.h"
#include "messaging_ui/MyMessage_Text_In_TableViewCell.h"
#include "messaging_ui/MyMessage_Text_Out_TableViewCell.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "users/MyTD_User_Public.h"
#include "users/MyTD_Users_Public_Manager.h"
#include "shell/ImageResources.h"
#include "shell/MainQueueHop.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

using platform::ui::Rect;

namespace {

// May be null, so callers test the result before use.
std::shared_ptr<MyTD_Messages_Manager> messagesManager() { return MyTandivo::dataManager().messagesManager(); }

// Messages of the same millisecond keep the order of their ids, which the cloud generates in time order.
void sortByCreation(std::vector<MyTD_Message>& messages) {
    // Compares the timestamp first and the id only on a tie: (5, b), (5, a), (4, c) become (4, c),
    // (5, a), (5, b).
    std::stable_sort(messages.begin(), messages.end(), [](const MyTD_Message& a, const MyTD_Message& b) {
        return std::tie(a.details.timestamp_creation, a.details.messageId) <
               std::tie(b.details.timestamp_creation, b.details.messageId);
    });
}


}  // namespace

MyConversationChatViewController::MyConversationChatViewController(std::string conversationId)
    : conversationId_(std::move(conversationId)) {}

MyConversationChatViewController::~MyConversationChatViewController() = default;

// shared_from_this needs the screen to be owned by a shared_ptr already, so this must not be
// called from the constructor.
std::weak_ptr<MyConversationChatViewController> MyConversationChatViewController::weakSelf() {
    return std::static_pointer_cast<MyConversationChatViewController>(shared_from_this());
}

// Decides by message type, then sender, then conversation type. A received MEDIA message with file
// type PDF gets kCellMediaDoc_In_NoSender in a 1_V_1 conversation and kCellMediaDoc_In in a group;
// sent by the logged member it gets kCellMediaDoc_Out in both.
const char* MyConversationChatViewController::cellIdentifierFor(const MyTD_Message& message) {
    const MyTD_Message_Details& details = message.details;
    const bool text = details.message_type == "TEXT";
    // Types other than TEXT and MEDIA end up in the system cell, so from here on a message that is
    // not text is media.
    if (details.message_type == "SYSTEM" || (!text && details.message_type != "MEDIA")) return kCellSystem;
    const std::string& fileType = message.media.file_type;
    const bool image = !text && fileType == "IMAGE";
    const bool video = !text && fileType == "VIDEO";
    // Every other file type ("PDF", "PPT", "XLS", "OTHER", and any the cells do not know) is a document.
    if (message.isSentByMe()) {
        return text ? kCellText_Out : image ? kCellMediaImage_Out : video ? kCellMediaVideo_Out : kCellMediaDoc_Out;
    }
    // With a single other member the sender needs no naming, so the NoSender cells are used.
    if (details.conversation_type == "1_V_1") {
        return text    ? kCellText_In_NoSender
               : image ? kCellMediaImage_In_NoSender
               : video ? kCellMediaVideo_In_NoSender
                       : kCellMediaDoc_In_NoSender;
    }
    return text ? kCellText_In : image ? kCellMediaImage_In : video ? kCellMediaVideo_In : kCellMediaDoc_In;
}

// Lifecycle ------------------------------------------------------------------------------------------------

void MyConversationChatViewController::viewDidLoad() {
    // The actions below are kept by views this screen owns; a strong capture would tie the screen
    // to itself and keep it from being released.
    const auto weak = weakSelf();
    view()->setBackgroundColor(platform::ui::Color::rgb(0xECE5DD));
    header_ = std::make_shared<MyConversationHeader>();
    header_->headerButtonLeft()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto screen = weak.lock()) screen->onClick_back();
    });
    header_->headerButtonRight()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto screen = weak.lock()) screen->onClick_videoCall();
    });
    header_->headerButtonDetails()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto screen = weak.lock()) screen->onClick_Details();
    });
    header_->headerButtonProfile()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto screen = weak.lock()) screen->onClick_openProfile();
    });
    view()->addSubview(header_);

    containerAll_ = std::make_shared<platform::ui::View>();
    containerAll_->setIdentifier("containerAll");
    // Clipping keeps the table and the input bar from drawing over the header.
    containerAll_->setClipsToBounds(true);
    view()->addSubview(containerAll_);
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->setBackgroundColor(platform::ui::Color::clear());
    containerAll_->addSubview(tableView_);
    containerInput_ = std::make_shared<platform::ui::View>();
    containerInput_->setIdentifier("containerInput");
    containerAll_->addSubview(containerInput_);

    // Each identifier that cellIdentifierFor can return needs its registration here, as cellForRow
    // dequeues by that identifier and uses the cell at once. A new kind of cell therefore means a
    // change in both places.
    tableView_->registerCell<MyMessage_Text_In_TableViewCell>(kCellText_In);
    tableView_->registerCell<MyMessage_Text_In_NoSender_TableViewCell>(kCellText_In_NoSender);
    tableView_->registerCell<MyMessage_Text_Out_TableViewCell>(kCellText_Out);
    tableView_->registerCell<MyMessage_MediaImage_Out_TableViewCell>(kCellMediaImage_Out);
    tableView_->registerCell<MyMessage_MediaImage_In_TableViewCell>(kCellMediaImage_In);
    tableView_->registerCell<MyMessage_MediaImage_In_NoSender_TableViewCell>(kCellMediaImage_In_NoSender);
    tableView_->registerCell<MyMessage_MediaVideo_Out_TableViewCell>(kCellMediaVideo_Out);
    tableView_->registerCell<MyMessage_MediaVideo_In_TableViewCell>(kCellMediaVideo_In);
    tableView_->registerCell<MyMessageMediaVideo_In_NoSender_TableViewCell>(kCellMediaVideo_In_NoSender);
    tableView_->registerCell<MyMessage_MediaDoc_Out_TableViewCell>(kCellMediaDoc_Out);
    tableView_->registerCell<MyMessage_MediaDoc_In_TableViewCell>(kCellMediaDoc_In);
    tableView_->registerCell<MyMessage_MediaDoc_In_NoSender_TableViewCell>(kCellMediaDoc_In_NoSender);
    tableView_->registerCell<MyMessage_System_TableViewCell>(kCellSystem);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setRowHeight(platform::ui::TableView::kAutomaticDimension);
    // Bubbles stand apart by themselves: no lines between the rows.
    tableView_->setSeparatorStyle(platform::ui::TableView::SeparatorStyle::None);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);

    auto refresh = std::make_shared<platform::ui::RefreshControl>();
    refresh->addAction(platform::ui::ControlEvent::ValueChanged, [weak] {
        if (auto screen = weak.lock()) screen->fetchPreviousMessagesForRefresh();
    });
    tableView_->setRefreshControl(refresh);

    // Has to come last: it uses the table and the overlay at once, and its answer fills the
    // header.
    initializeConversation();
}

void MyConversationChatViewController::viewDidLayoutSubviews() {
    const Rect bounds = view()->bounds();
    header_->setFrame(Rect(0, 0, bounds.width(), MyConversationHeader::kHeight));
    const double areaHeight = std::max(0.0, bounds.height() - MyConversationHeader::kHeight);
    const Rect area(0, MyConversationHeader::kHeight, bounds.width(), areaHeight);
    // A layout pass that leaves the area unchanged stops here, so it does not set the table and
    // the input bar back to the frames below, which take no account of the keyboard.
    if (containerAll_->frame() == area) return;
    containerAll_->setFrame(area);
    const double bar = MyConversationInput::kBaseHeight;
    tableView_->setFrame(Rect(0, 0, area.width(), std::max(0.0, area.height() - bar)));
    containerInput_->setFrame(Rect(0, std::max(0.0, area.height() - bar), area.width(), bar));
    // Comes after the plain frames because only the panel takes the current keyboard height into
    // account. There is no panel yet in layouts that run before setupInputPanel.
    if (inputPanel_) inputPanel_->adjustForSize(containerAll_->bounds().size, keyboardHeight_, 0, 0);
}

void MyConversationChatViewController::viewWillAppear(bool) {
    // Matches removeObservers in viewWillDisappear, and comes before the catch-up below so that a
    // message added from now on is announced.
    addObservers();
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    header_->headerButtonRight()->setHidden(!ConversationVideoCall::isEnabled());
    // Nothing was followed while another screen covered this one.
    if (appearedBefore_) {
        // The fetch brings in messages added meanwhile, and the refresh rereads those already on
        // screen, whose state may have changed. The first appearance skips both, since viewDidLoad
        // has just started the load.
        fetchNextMessages(MyTD_MessagesPageLimit::all());
        refreshVisibleMessages();
    }
    appearedBefore_ = true;
}

void MyConversationChatViewController::viewDidAppear(bool) { setupInputPanel(); }

void MyConversationChatViewController::viewWillDisappear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    // Runs for a screen pushed over this one as well as for leaving; viewWillAppear hides the tab
    // bar again on return.
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    removeObservers();
}

void MyConversationChatViewController::onClick_back() {
    const std::weak_ptr<platform::ui::NavigationController> navigation = navigationController();
    // Captures the stack and not the screen, and that weakly, so it can run after the leave
    // request is answered without keeping either alive.
    const auto pop = [navigation] {
        if (auto stack = navigation.lock()) stack->pop(true);
    };
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    const auto posts = MyTandivo::dataManager().postsManager();
    // The group counts as only visited when its record is loaded, the manager says it is not to be
    // synched and its post is no favourite. Without a posts manager the post counts as no
    // favourite; without a record or a conversations manager the screen just pops.
    const bool visitedPublicGroup = conversation_ && conversation_->details.conversation_type == "PUBLIC_GROUP" &&
                                    conversations && !conversations->isToSynch(conversationId_) &&
                                    !(posts && posts->isFavorite(conversation_->details.postId.value_or("")));
    if (!visitedPublicGroup) return pop();
    // A public group only visited from its post is left on the way out; the screen goes whatever the answer.
    conversations->leaveTempPublicConversation(
        conversationId_, [pop, hop = MainQueueHop()](const std::optional<platform::Error>&) { hop(pop); });
}

// Opening and header ---------------------------------------------------------------------------------------

void MyConversationChatViewController::initializeConversation() {
    // Stays up until endAddMessagesInternal hides it: loadMessages reaches endAddMessages on each
    // of its paths, also when there is no messages manager or nothing is found.
    overlay_.showHUD(*view(), "");
    if (auto refresh = tableView_->refreshControl()) refresh->endRefreshing();
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    const auto weak = weakSelf();
    const MainQueueHop hop;
    // Without a record (nullptr) the stored messages still show by the id. By address, not as an empty
    // optional: GCC 12 takes the payload of an empty one made for the call for uninitialised when optimising.
    const auto opened = [weak](const MyTD_Conversation* conversation) {
        auto screen = weak.lock();
        if (!screen) return;
        if (conversation) {
            // The pointer is good only during this call, so the record is copied into the screen.
            screen->conversation_ = *conversation;
        } else {
            screen->conversation_.reset();
        }
        screen->setupNavigationItems();
        screen->loadMessages();
    };
    if (!conversations) {
        hop([opened] { opened(nullptr); });
        return;
    }
    // The error is not looked at.
    conversations->getConversation(conversationId_, [hop, opened](const std::optional<MyTD_Conversation>& conversation,
                                                                   const std::optional<platform::Error>&) {
        // The task holds its own copy of the optional, and the address passed to opened points
        // into that copy, not into the callback's argument.
        hop([opened, conversation] { opened(conversation ? &*conversation : nullptr); });
    });
}

// Runs once the record is known and again on each connection change, so it has to be repeatable.
// The order matters: the header of the conversation's type first, then the offline line over it.
void MyConversationChatViewController::setupNavigationItems() {
    platform::assertMainQueue("MyConversationChatViewController::setupNavigationItems");
    const std::string type = conversation_ ? conversation_->details.conversation_type : "";
    if (conversation_) {
        if (type == "PRIVATE_GROUP") {
            setupHeaderPrivateGroup(*conversation_);
        } else if (type == "1_V_1") {
            setupHeaderOneToOne(*conversation_);
        } else {
            // Takes each type other than the two above, not just PUBLIC_GROUP.
            setupHeaderPublicGroup(*conversation_);
        }
    }
    // Comes after the type's own setup so that the offline text wins. Two lines are forced because
    // a public group has just asked for one and would have no place for the text.
    if (!MyTandivo::networkManager().isConnected()) {
        header_->setTwoLines(true);
        header_->setDetails(platform::localizedString("strlocDisconnected"));
    }
    // Only a header without an icon gets the placeholder, so a rebuild on a connection change does
    // not wipe a picture that has already arrived.
    if (!header_->hasIcon()) {
        header_->setIcon(ImageResources::imageNamed(type == "1_V_1" ? "empty_profile.png" : "empty_group.png"));
    }
    if (!conversation_) return;
    conversation_->getIconThumbnailWithCompletion(iconCompletion());
}

void MyConversationChatViewController::requestName(const MyTD_Conversation& conversation) {
    conversation.getNameWithCompletion(
        [weak = weakSelf(), hop = MainQueueHop()](const std::optional<std::string>& name,
                                                  const std::optional<platform::Error>&) {
            // Without a name the titles keep what they show.
            if (!name) return;
            hop([weak, name] {
                if (auto screen = weak.lock()) {
                    // Both titles are filled, so the name is right in the one-line and the
                    // two-line form alike.
                    screen->header_->titleUp()->setText(*name);
                    screen->header_->titleCentered()->setText(*name);
                }
            });
        });
}

// Shared by the conversation's own icon and, in a public group, the creator's picture. An answer
// without a picture leaves the header's icon as it is.
MyTD_Conversation::ImageCompletion MyConversationChatViewController::iconCompletion() {
    return [weak = weakSelf(), hop = MainQueueHop()](const std::optional<platform::media::Image>& picture,
                                                     const std::optional<platform::Error>&) {
        if (!picture) return;
        hop([weak, picture] {
            if (auto screen = weak.lock()) screen->header_->setIcon(picture);
        });
    };
}

// Offline the details line keeps saying so: a last-online time or the participants answered from the store
// would otherwise hide that nothing sent now goes out.
void MyConversationChatViewController::showDetailsWhileConnected(const std::string& details) {
    // The connection is tested when the answer arrives, not when it was asked for, so a link lost
    // in between still keeps the offline text.
    if (MyTandivo::networkManager().isConnected()) header_->setDetails(details);
}

void MyConversationChatViewController::setupHeaderPrivateGroup(const MyTD_Conversation& conversation) {
    header_->setTwoLines(true);
    requestName(conversation);
    // The details line of a private group is its list of participants; on an error the line stays
    // as it is.
    conversation.users.getPartecipantsList([weak = weakSelf(), hop = MainQueueHop()](
                                               const std::optional<std::string>& names,
                                               const std::optional<platform::Error>& error) {
        if (error || !names) return;
        hop([weak, names] {
            if (auto screen = weak.lock()) screen->showDetailsWhileConnected(*names);
        });
    });
}

void MyConversationChatViewController::setupHeaderOneToOne(const MyTD_Conversation& conversation) {
    header_->setTwoLines(true);
    const auto other = conversation.users.getOtherUserIn1v1Conversation();
    const auto users = MyTandivo::dataManager().usersPublicManager();
    // Without the other member there is nobody to look up: the header keeps what it shows.
    if (!other || other->empty() || !users) return;
    const auto weak = weakSelf();
    // One public record gives both the title and the last-online line, so this header does not go
    // through requestName.
    users->getUserPublic(*other, [weak, hop = MainQueueHop()](const std::optional<MyTD_User_Public>& user,
                                                               const std::optional<platform::Error>&) {
        if (!user) return;
        hop([weak, user] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->header_->titleUp()->setText(user->details.fullname());
            screen->header_->titleCentered()->setText(user->details.fullname());
            screen->showDetailsWhileConnected(platform::format(
                "%@: %@", {platform::localizedString("strlocChat_Header_LastOnline"),
                          MyTD_Utils::timeFromNowToString(user->status.last_online_timestamp_AsDate())}));
        });
    });
}

void MyConversationChatViewController::setupHeaderPublicGroup(const MyTD_Conversation& conversation) {
    // A public group shows its name alone; setupNavigationItems switches back to two lines while
    // offline.
    header_->setTwoLines(false);
    requestName(conversation);
    const std::string& creatorId = conversation.details.creatorId;
    const auto users = MyTandivo::dataManager().usersPublicManager();
    if (creatorId.empty() || !users) return;
    users->getUserPublic(creatorId, [icon = iconCompletion()](const std::optional<MyTD_User_Public>& creator,
                                                              const std::optional<platform::Error>&) {
        // The creator's picture goes to the header's icon through the same completion as the
        // conversation's thumbnail.
        if (creator) creator->details.getImageWithCompletion(icon);
    });
}

// Loading and paging ---------------------------------------------------------------------------------------

void MyConversationChatViewController::loadMessages() {
    platform::assertMainQueue("MyConversationChatViewController::loadMessages");
    const auto messages = messagesManager();
    if (!messages) return endAddMessages();
    // The place to open at: the first unread message, or the last message when all are read. With
    // neither, the target stays empty and no scroll is asked for.
    std::optional<MyTD_Message> target = messages->getFirstUnreadMessageForConversation(conversationId_);
    if (!target) target = messages->getLastMessageForConversation(conversationId_);

    // The target and what follows it, and one page before them: older history comes by paging, so opening
    // costs the same however long the history is.
    std::vector<MyTD_Message> stored =
        messages->getMessagesAround(conversationId_, target, MyTD_MessagesPageLimit::all(), kPageSize);

    // The list and the table are emptied together, because mergeMessages inserts rows on the
    // assumption that the table holds exactly the rows of toShow_.
    toShow_.clear();
    tableView_->reloadData();
    sortByCreation(stored);
    // Read before the move in the next statement, after which stored must not be relied on.
    const bool nothingStored = stored.empty();
    // The target is passed as the bottom message, so the chat opens with it at the lower edge and
    // the older messages above it.
    addMessages(std::move(stored), false, std::nullopt, target, false);
    if (!nothingStored) return;

    // Nothing stored: the newest page from the cloud, scrolled to its newest message as a stored history is.
    const auto weak = weakSelf();
    messages->getPreviousMessages(conversationId_, {}, kPageSize, MyTD_Messages_Manager::PageSource::StoreThenCloud,
                                  [weak](std::vector<MyTD_Message> newest, const MyTD_Messages_Manager::OlderPagePart&) {
                                      auto screen = weak.lock();
                                      if (!screen) return;
                                      sortByCreation(newest);
                                      std::optional<MyTD_Message> bottom;
                                      // After the sort the newest message is the last one; it is
                                      // copied out before the list is moved away.
                                      if (!newest.empty()) bottom = newest.back();
                                      screen->addMessages(std::move(newest), true, std::nullopt, bottom, false);
                                  });
}

void MyConversationChatViewController::fetchPreviousMessages(bool showProgress) {
    platform::assertMainQueue("MyConversationChatViewController::fetchPreviousMessages");
    // A request during a running fetch is dropped, not queued. The flag is lowered in
    // endAddMessagesInternal once the merge is done.
    if (checkingPreviuosMessages_) return;
    checkingPreviuosMessages_ = true;
    const auto refresh = tableView_->refreshControl();
    const auto messages = messagesManager();
    // This exit does not go through addMessages, so it has to end the refresh control, hide the
    // HUD and lower the flag itself.
    if (noMorePreviousDBMessagesToLoad_ || !messages) {
        overlay_.hideHUD();
        if (refresh) refresh->endRefreshing();
        checkingPreviuosMessages_ = false;
        return;
    }
    // The oldest message shown before the page goes in. Afterwards it is scrolled to the top edge,
    // so the view does not jump: with 20 older messages put in front, row 0 becomes row 20 and
    // stays where the user was reading.
    const std::optional<MyTD_Message> anchor =
        toShow_.empty() ? std::nullopt : std::optional<MyTD_Message>(toShow_.at(0));
    if (showProgress) overlay_.showHUD(*view(), "");
    const auto weak = weakSelf();
    // The page may come in parts, first from the store and then from the cloud, so the callback
    // can run more than once and each part is merged separately with the same anchor.
    messages->getPreviousMessages(
        conversationId_, toShow_.atOldestEdge(), kPageSize, MyTD_Messages_Manager::PageSource::StoreThenCloud,
        [weak, anchor](std::vector<MyTD_Message> older, const MyTD_Messages_Manager::OlderPagePart& part) {
            auto screen = weak.lock();
            if (!screen) return;
            // Only a page that ended with nothing older found the history's start: not its stored part while
            // the cloud's follows, nor a cloud part the link cut.
            if (older.empty() && !part.more && !part.error) screen->noMorePreviousDBMessagesToLoad_ = true;
            sortByCreation(older);
            screen->addMessages(std::move(older), true, anchor, std::nullopt, false);
            if (auto control = screen->tableView_->refreshControl()) control->endRefreshing();
        });
}

void MyConversationChatViewController::fetchNextMessages(MyTD_MessagesPageLimit limit) {
    platform::assertMainQueue("MyConversationChatViewController::fetchNextMessages");
    // Unlike the older direction, a request during a running fetch is remembered. Several of them
    // fold into one more fetch without limit, which endAddMessagesInternal starts.
    if (checkingNextMessages_) {
        nextMessagesPending_ = true;
        return;
    }
    checkingNextMessages_ = true;
    const auto messages = messagesManager();
    // The end-of-messages mark stops only limited fetches. One without limit, as the events and
    // the return to the screen use, goes on, since messages may have arrived after the mark was
    // set. Leaving through endAddMessages lowers the flag raised just above.
    if ((limit != MyTD_MessagesPageLimit::all() && noMoreNextDBMessagesToLoad_) || !messages) return endAddMessages();
    const auto weak = weakSelf();
    messages->getNextMessages(
        conversationId_, toShow_.atNewestEdge(), limit,
        [weak](std::vector<MyTD_Message> newer) {
            auto screen = weak.lock();
            if (!screen) return;
            const bool none = newer.empty();
            // The answer is newest first: while the user scrolls, the view stays where it is.
            const bool moving = screen->tableView_->dragging() || screen->tableView_->decelerating();
            // Has to be taken before the sort below: front() is the newest message only while the
            // answer is newest first.
            const std::optional<MyTD_Message> bottom =
                moving || none ? std::nullopt : std::optional<MyTD_Message>(newer.front());
            sortByCreation(newer);
            screen->addMessages(std::move(newer), false, std::nullopt, bottom, false);
            if (none) screen->noMoreNextDBMessagesToLoad_ = true;
        });
}

// Merging --------------------------------------------------------------------------------------------------

void MyConversationChatViewController::addMessages(std::vector<MyTD_Message> messages, bool onPrevious,
                                                   std::optional<MyTD_Message> scrollToTop,
                                                   std::optional<MyTD_Message> scrollToBottom, bool scrollAnimated) {
    platform::assertMainQueue("MyConversationChatViewController::addMessages");
    if (const auto manager = messagesManager()) {
        const auto logged = MyTandivo::dataManager().getUserLoggedId();
        // Own messages have the state of their recipients synched; others still in RECEIVED are
        // reported as read, since they are about to be shown. Messages with another status are
        // left alone.
        for (const MyTD_Message& message : messages) {
            if (message.details.senderId == logged) {
                manager->synchMessageRecipients(message);
            } else if (message.status == "RECEIVED") {
                manager->readMessage(message.details.messageId);
            }
        }
    }
    const auto weak = weakSelf();
    // The task gets its own messages and scroll targets, because the merge may run after this call
    // has returned.
    MainQueueHop()([weak, messages = std::move(messages), onPrevious, scrollToTop, scrollToBottom, scrollAnimated] {
        if (auto screen = weak.lock()) {
            screen->mergeMessages(messages, onPrevious, scrollToTop, scrollToBottom, scrollAnimated);
        }
    });
}

void MyConversationChatViewController::mergeMessages(const std::vector<MyTD_Message>& messages, bool onPrevious,
                                                     const std::optional<MyTD_Message>& scrollToTop,
                                                     const std::optional<MyTD_Message>& scrollToBottom,
                                                     bool scrollAnimated) {
    // A single message whose cell is on screen is redrawn in place, with no insertion and no
    // scroll. If its row is off screen, the call has still updated the copy in toShow_, and the
    // duplicate filter below then keeps it from getting a second row.
    if (messages.size() == 1 && checkAndUpdateMessage(messages.front())) return endAddMessages();
    std::vector<MyTD_Message> kept = getAllNonDuplicatedElements(messages);
    // Only the new rows are put in: the table keeps the others as they are, however many there are.
    const size_t first = onPrevious ? 0 : toShow_.size();
    std::vector<platform::ui::IndexPath> inserted;
    // With 3 rows shown and 2 new messages, appending gives rows 3 and 4 and prepending rows 0 and
    // 1. The rows are worked out before toShow_ grows and before kept is moved from.
    for (size_t row = first; row < first + kept.size(); ++row) inserted.push_back({0, static_cast<int>(row)});
    if (onPrevious) {
        toShow_.prepend(std::move(kept));
    } else {
        toShow_.append(kept);
    }
    // toShow_ is changed first because numberOfRows answers from it: the count after the insertion
    // must equal the old one plus the inserted rows.
    if (!inserted.empty()) tableView_->insertRows(inserted, platform::ui::RowAnimation::None);
    // When both targets are given, the top one wins.
    if (scrollToTop) {
        scrollToMessage(*scrollToTop, true, scrollAnimated);
    } else if (scrollToBottom) {
        scrollToMessage(*scrollToBottom, false, scrollAnimated);
    }
    // Reached also when each message was a duplicate, so the HUD and the checking flags are
    // released whatever the batch held.
    endAddMessages();
}

void MyConversationChatViewController::scrollToMessage(const MyTD_Message& target, bool top, bool animated) {
    // An empty table has no row to scroll to.
    if (toShow_.empty()) return;
    // A target that has no row falls back to row 0, the oldest message shown.
    const int row = static_cast<int>(toShow_.rowOf(target.details.messageId).value_or(0));
    tableView_->scrollToRow({0, row},
                            top ? platform::ui::TableView::ScrollPosition::Top
                                : platform::ui::TableView::ScrollPosition::Bottom,
                            animated);
}

// Drops messages that already have a row and repeats inside the batch, then sorts what is left.
// The sort covers the batch alone, as mergeMessages puts it whole before or after the rows already
// shown.
std::vector<MyTD_Message> MyConversationChatViewController::getAllNonDuplicatedElements(
    const std::vector<MyTD_Message>& messages) const {
    std::vector<MyTD_Message> kept;
    std::unordered_set<std::string> taken;
    for (const MyTD_Message& message : messages) {
        const std::string& id = message.details.messageId;
        // A page may repeat a message too (the stored page and the cloud's may meet): one row each.
        if (toShow_.contains(id) || !taken.insert(id).second) continue;
        kept.push_back(message);
    }
    sortByCreation(kept);
    return kept;
}

void MyConversationChatViewController::updateMessageToShow(const MyTD_Message& message) {
    toShow_.replace(message);
}

// The result tells whether a visible cell was redrawn, not whether the message is known: false
// also comes back for a message whose row is scrolled out of view.
bool MyConversationChatViewController::checkAndUpdateMessage(const MyTD_Message& message) {
    platform::assertMainQueue("MyConversationChatViewController::checkAndUpdateMessage");
    // Done before looking for a cell, so a row that is off screen draws the new state when
    // cellForRow is next asked for it.
    updateMessageToShow(message);
    const std::string& id = message.details.messageId;
    for (const auto& cell : tableView_->visibleCells()) {
        if (auto text = std::dynamic_pointer_cast<MyMessageTextCell>(cell)) {
            if (text->getMessage().details.messageId != id) continue;
            text->setMessage(message);
            return true;
        }
        if (auto media = std::dynamic_pointer_cast<MyMessageMediaCell>(cell)) {
            if (media->getMessage().details.messageId != id) continue;
            media->setMessage(message, std::static_pointer_cast<MyConversationChatViewController>(shared_from_this()));
            return true;
        }
    }
    return false;
}

// Rereads the messages of the rows on screen from the store and redraws them in place; other rows
// keep their copies in toShow_.
void MyConversationChatViewController::refreshVisibleMessages() {
    const auto messages = messagesManager();
    if (!messages) return;
    for (const platform::ui::IndexPath& path : tableView_->indexPathsForVisibleRows()) {
        // Skips a row the table still reports but toShow_ no longer has, as at() must not be asked
        // beyond the end.
        if (path.row >= static_cast<int>(toShow_.size())) continue;
        if (auto stored = messages->getMessageById(toShow_.at(static_cast<size_t>(path.row)).details.messageId)) {
            checkAndUpdateMessage(*stored);
        }
    }
}

// Until the delay is over the checking flags stay up, so a request for older messages is ignored
// meanwhile and one for newer messages is kept as pending.
void MyConversationChatViewController::endAddMessages() {
    const auto weak = weakSelf();
    platform::Device::current().mainQueue().after(kEndAddMessagesDelayMs, [weak] {
        if (auto screen = weak.lock()) screen->endAddMessagesInternal();
    });
}

void MyConversationChatViewController::endAddMessagesInternal() {
    overlay_.hideHUD();
    checkingPreviuosMessages_ = false;
    checkingNextMessages_ = false;
    // The flags must be down before this, or fetchNextMessages would only note the request again
    // and return. The exchange clears the mark before the fetch starts, so a request arriving
    // during that fetch can set it anew.
    if (std::exchange(nextMessagesPending_, false)) fetchNextMessages(MyTD_MessagesPageLimit::all());
}

// Events ---------------------------------------------------------------------------------------------------

void MyConversationChatViewController::addObservers() {
    // Starting from none keeps each event to a single observer if the screen appears twice in a
    // row.
    removeObservers();
    registerKeyboardNotifications();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const auto weak = weakSelf();
    // Serves both connection events: setupNavigationItems asks for the connection state itself, so
    // it writes the offline line or brings the usual details back.
    const auto rebuildHeader = [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->setupNavigationItems();
    };
    observerConnectionChanges_ = center.addObserver(MyTD_EVENT_CONNECTED, main, rebuildHeader);
    observerDisconnectionChanges_ = center.addObserver(MyTD_EVENT_DISCONNECTED, main, rebuildHeader);
    const std::string conversationId = conversationId_;
    // The events come for all conversations. A note whose id is absent, not a string or of another
    // conversation is ignored; the id is captured by value, so the filter does not need the
    // screen.
    const auto ofThisConversation = [conversationId](const platform::Notification& note) {
        const auto id = note.userInfo->find(MyTD_EVENT_USERINFO_CONVERSATION_ID);
        return id != note.userInfo->end() && id->is_string() && id->get<std::string>() == conversationId;
    };
    observerMessageChatChanges_ =
        center.addObserver(MyTD_EVENT_MESSAGE_ADDED, main, [weak, ofThisConversation](const platform::Notification& note) {
            if (!ofThisConversation(note)) return;
            // The event only triggers the fetch; the messages are asked for from the newest one
            // shown, so one event also brings in those of earlier events that were missed.
            if (auto screen = weak.lock()) screen->fetchNextMessages(MyTD_MessagesPageLimit::all());
        });
    observerMessageRecipientChanges_ = center.addObserver(
        MyTD_EVENT_MESSAGE_UPDATED_RECIPIENTS, main, [weak, ofThisConversation](const platform::Notification& note) {
            if (!ofThisConversation(note)) return;
            const auto id = note.userInfo->find(MyTD_EVENT_USERINFO_MESSAGE_ID);
            const auto messages = messagesManager();
            if (id == note.userInfo->end() || !id->is_string() || !messages) return;
            // The note carries just the message's id, so the new state is read from the store; a
            // message no longer there is skipped.
            const auto stored = messages->getMessageById(id->get<std::string>());
            if (!stored) return;
            if (auto screen = weak.lock()) screen->checkAndUpdateMessage(*stored);
        });
}

// From here until the next appearance nothing is followed; viewWillAppear makes up for it.
void MyConversationChatViewController::removeObservers() {
    unregisterKeyboardNotifications();
    observerMessageChatChanges_.reset();
    observerMessageRecipientChanges_.reset();
    observerConnectionChanges_.reset();
    observerDisconnectionChanges_.reset();
}

// Table ----------------------------------------------------------------------------------------------------

int MyConversationChatViewController::numberOfRows(platform::ui::TableView&, int) {
    // The table must hold exactly these rows, so whatever changes the size of toShow_ has to
    // reload the table or insert the matching rows.
    return static_cast<int>(toShow_.size());
}

std::optional<double> MyConversationChatViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyConversationChatViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    const MyTD_Message& message = toShow_.at(static_cast<size_t>(indexPath.row));
    auto cell = table.dequeueReusableCell(cellIdentifierFor(message));
    // A recycled cell may carry the look of its former row, so it is reset before the message is
    // set.
    MyUtils::resetCell(*cell);
    if (auto system = std::dynamic_pointer_cast<MyMessage_System_TableViewCell>(cell)) {
        system->setMessage(message);
    } else if (auto text = std::dynamic_pointer_cast<MyMessageTextCell>(cell)) {
        text->setMessage(message);
    } else if (auto media = std::dynamic_pointer_cast<MyMessageMediaCell>(cell)) {
        // Media cells also get the screen itself, which text and system cells do without.
        media->setMessage(message, std::static_pointer_cast<MyConversationChatViewController>(shared_from_this()));
    }
    return cell;
}

}  // namespace tandivo
