/*
 * Runs the screen of one conversation, direct or group: it lays out the title, the embedded
 * message table and the write bar, and turns events of the chat engine into redraws. viewDidLoad
 * builds the views, sets up the mode, which fetches the conversation handler, and then embeds the
 * table and gives it that handler; each step relies on the one before. Incoming messages pass
 * through a throttle to renderMessages, while typed text and pictures go out through the same
 * handler. What the screen observes is recorded in observations_, so that leaving the screen or
 * destroying it can undo it all in one call. Callbacks into the screen hold it weakly and do
 * nothing once it has gone.
 */
#include "chat_engine_ui/ChatMessagesVC.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatConversationHandler.h"
#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatGroupsHandler.h"
#include "chat_engine/ChatGroupsSubscriber.h"
#include "chat_engine/ChatImageCache.h"
#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatPresenceHandler.h"
#include "chat_engine/ChatStringUtil.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/ChatGroupInfoVC.h"
#include "chat_engine_ui/ChatImagePreviewVC.h"
#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatStatusTitle.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/main_queue_work.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/picked_media.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/timer.h"

namespace tandivo::chat {
namespace {

constexpr double kButtonWidth = 64;
constexpr double kBadgeSide = 16;

// The groups handler holds its subscribers strongly and calls them off the main queue: this stands in for
// the screen, holds it weakly and hands each change to the main queue of the screen's Device.
class WeakGroupsSubscriber : public ChatGroupsSubscriber {
public:
    explicit WeakGroupsSubscriber(std::weak_ptr<ChatMessagesVC> screen) : screen_(std::move(screen)) {}
    void groupAddedOrChanged(const ChatGroup& group) override {
        // The lambda takes its own copy of the group, since the reference passed in need not
        // outlive this call. The weak pointer is locked only when the work runs, so a screen
        // released in between is skipped.
        platform::Device::current().mainQueue().async([screen = screen_, group] {
            if (auto shown = screen.lock()) shown->groupAddedOrChanged(group);
        });
    }

private:
    std::weak_ptr<ChatMessagesVC> screen_;
};

// An empty text counts as blank too, because the search then finds nothing and gives npos. Only
// spaces and tabs are looked past: " \t " is blank, " a" is not.
bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

ChatMessagesVC::~ChatMessagesVC() {
    // The last owner may let go of the screen anywhere: the observations end on its Device's main queue.
    if (auto device = device_.lock()) {
        // The lambda works on a copy of the observations, as the members are destroyed before
        // queued work may run. It is mutable because end() changes that copy. device_ is set in
        // viewDidLoad, so a screen that never loaded queues nothing.
        platform::onMainQueueOf(*device, [observations = observations_]() mutable { observations.end(); });
    }
}

// Takes the message observers off the conversation handler but leaves handler itself set, so the
// screen can subscribe again later. Clearing the list makes a second call harmless.
void ChatMessagesVC::Observations::removeHandles() {
    if (handler) {
        for (auto handle : handles) handler->removeObserverWithHandle(handle);
    }
    handles.clear();
}

// Gives back the number that conversationShown returned. Zero stands for "not shown", so a
// repeated call, or one after the list's handler has gone, tells nobody anything.
void ChatMessagesVC::Observations::hide() {
    if (auto shownOn = list.lock(); shownOn && shown != 0) shownOn->conversationHidden(shown);
    shown = 0;
}

// Each part forgets what it has just removed, so running this again does nothing more:
// stopObserving may call it first and the destructor's copy later. The handlers locked here may
// already have gone, in which case there is nothing to remove from them.
void ChatMessagesVC::Observations::end() {
    removeHandles();
    hide();
    if (auto groups = groupsHandler.lock(); groups && groupsSubscriber) groups->removeSubscriber(groupsSubscriber);
    groupsSubscriber.reset();
    if (auto presence = presenceHandler.lock()) {
        for (auto follow : presenceFollows) presence->removeFollowing(follow);
    }
    presenceFollows.clear();
    if (auto status = connection.lock()) {
        for (auto handle : connectionHandles) status->removeObserverWithHandle(handle);
    }
    connectionHandles.clear();
    if (timer) timer->invalidate();
    timer.reset();
}

// shared_from_this needs an object already owned by a shared_ptr, so this cannot be used from the
// constructor. That is why the callbacks are wired up from viewDidLoad on.
std::weak_ptr<ChatMessagesVC> ChatMessagesVC::weakSelf() {
    return std::static_pointer_cast<ChatMessagesVC>(shared_from_this());
}

void ChatMessagesVC::viewDidLoad() {
    device_ = platform::Device::current().shared_from_this();
    // The views must exist before a mode is set up, because the setup writes to the title view,
    // hides or shows the write bar and may put the cursor in the text field.
    buildViews();
    const auto manager = ChatManager::getInstance();
    if (manager && manager->loggedUser) me_ = *manager->loggedUser;
    // Must be known before group mode starts: imInGroup looks this id up among the members, and
    // with it still empty a member's write bar would be judged by the wrong id.
    senderId_ = me_.userId.value_or("");
    const auto weak = weakSelf();
    // Runs when the preview unwinds to this screen. The preview's image being set is what tells
    // "send" from "cancel"; the screen is dismissed back to in both cases before anything is sent.
    addUnwindAction(ChatImagePreviewVC::kUnwindToMessages, [weak](platform::ui::ViewController& source) {
        auto self = weak.lock();
        if (!self) return;
        chatTrace("exited");
        self->dismiss(true);
        auto preview = dynamic_cast<ChatImagePreviewVC*>(&source);
        if (preview && preview->image) {
            chatTrace(platform::format("image to send: %@", {std::to_string(preview->image->width()) + "x" + std::to_string(preview->image->height())}));
            self->sendImage(*preview->image);
        } else {
            chatTrace("operation canceled");
        }
    });
    // A recipient wins when both are set. With neither, the error is logged and loading goes on
    // without a conversation handler, which the later methods test for before using it.
    if (recipient) setupForDirectMessageMode();
    else if (group) setupForGroupMode();
    else platform::logFormat("Error: impossible configuration! No Group and no recipient!");
    if (isModal) {
        navigationItem().setLeftItem(platform::ui::BarButtonItem::systemCancel([weak] {
            if (auto self = weak.lock()) self->cancelAction();
        }));
    }
    performSegue(kSegueEmbedMessages);
    // The embedding segue makes the table a child of this screen, and it is picked up here as the
    // first child. Should the cast fail, containerTVC_ stays null and the code that uses the table
    // skips it.
    if (!children().empty()) containerTVC_ = std::dynamic_pointer_cast<ChatMessagesTVC>(children().front());
    if (containerTVC_) {
        containerTVC_->setVc(weak);
        containerTVC_->setConversationHandler(conversationHandler_);
        containerTVC_->reloadDataTableView();
        containerTVC_->scrollToLastMessage(false);
    }
}

void ChatMessagesVC::buildViews() {
    const auto weak = weakSelf();
    titleView_ = std::make_shared<ChatStatusTitle>();
    titleView_->usernameButton->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->goToProfile();
    });
    navigationItem().setTitleView(titleView_);

    bottomView_ = std::make_shared<platform::ui::View>();
    bottomView_->setIdentifier("bottomView");
    bottomView_->setBackgroundColor(platform::ui::Color::rgb(0xF2F2F2));
    messageTextField_ = std::make_shared<platform::ui::TextField>();
    messageTextField_->setIdentifier("messageTextField");
    messageTextField_->setPlaceholder(ChatLocal::translate("digit message"));
    sendButton_ = std::make_shared<platform::ui::Button>(ChatLocal::translate("ChatSend"));
    sendButton_->setIdentifier("sendButton");
    sendButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->sendAction();
    });
    attachButton_ = std::make_shared<platform::ui::Button>("+");
    attachButton_->setIdentifier("attachButton");
    attachButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->addContentAction();
    });
    bottomView_->addSubview(attachButton_);
    bottomView_->addSubview(messageTextField_);
    bottomView_->addSubview(sendButton_);
    view()->addSubview(bottomView_);

    for (const char* name : {platform::ui::Keyboard::kWillShow, platform::ui::Keyboard::kWillHide}) {
        // Both notifications share one observer body, and this flag tells them apart. string_view
        // compares the characters of the names, where comparing the two const char pointers would
        // compare addresses.
        const bool showing = std::string_view(name) == platform::ui::Keyboard::kWillShow;
        keyboardObservers_.push_back(platform::NotificationCenter::current().addObserver(
            name, [weak, showing](const platform::Notification& notice) {
                if (auto self = weak.lock()) self->keyboardMoved(notice.userInfo, showing);
            }));
    }
    tapToDismissKB_ = std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->view()->endEditing();
    });
    // Taps still reach the buttons and the messages under it.
    tapToDismissKB_->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tapToDismissKB_);

    unreadLabel_ = std::make_shared<platform::ui::Label>();
    unreadLabel_->setIdentifier("unreadLabel");
    unreadLabel_->setFrame({16, 4, kBadgeSide, kBadgeSide});
    unreadLabel_->setBackgroundColor(platform::ui::Color::red());
    unreadLabel_->setTextColor(platform::ui::Color::white());
    unreadLabel_->setFont(platform::ui::Font::system(11));
    unreadLabel_->setAlignment(platform::ui::TextAlignment::Center);
    unreadLabel_->setClipsToBounds(true);
    // Half the side of the square label, 16 / 2 = 8, turns it into a disc.
    unreadLabel_->setCornerRadius(kBadgeSide / 2);
    unreadLabel_->setHidden(true);
    // The badge lives on the navigation bar, which is shared with other screens, and not in this
    // screen's view. It therefore does not vanish with the view, and viewWillDisappear has to take
    // it off.
    if (auto navigation = navigationController()) navigation->navigationBar()->addSubview(unreadLabel_);
}

// Stacks the table above the write bar in the height the keyboard leaves free: a view 800 high
// with a keyboard of 300 is laid out as 500. A hidden bar has height 0, so the table gets its
// room. Across a width of 400, the attach button takes 0 to 44, the text field 400 - 44 - 64 - 8 =
// 284 up to 328, and the send button starts at 336, leaving a gap of 8. The max calls keep heights
// from going negative.
void ChatMessagesVC::viewDidLayoutSubviews() {
    platform::ui::Rect bounds = view()->bounds();
    bounds.size.height = std::max(0.0, bounds.height() - keyboardHeight_);
    const double barHeight = bottomView_->hidden() ? 0 : kWriteBoxHeight;
    bottomView_->setFrame({0, bounds.height() - barHeight, bounds.width(), barHeight});
    attachButton_->setFrame({0, 0, 44, barHeight});
    messageTextField_->setFrame({44, 6, bounds.width() - 44 - kButtonWidth - 8, std::max(0.0, barHeight - 12)});
    sendButton_->setFrame({bounds.width() - kButtonWidth, 0, kButtonWidth, barHeight});
    if (containerTVC_) containerTVC_->view()->setFrame({0, 0, bounds.width(), bounds.height() - barHeight});
}

// ---- modes ----

void ChatMessagesVC::setupForDirectMessageMode() {
    setupConnectionStatus();
    // Comes before sendTextAsChatOpens below, which clears the waiting text before passing it on;
    // sendMessage would drop that text if no conversation handler were set yet.
    initConversationHandler();
    const auto manager = ChatManager::getInstance();
    const std::string userId = recipient->userId.value_or("");
    if (manager && manager->presenceHandler) {
        observations_.presenceHandler = manager->presenceHandler;
        const auto weak = weakSelf();
        // Online state and last-seen time arrive separately and in no fixed order. Each callback
        // stores its own value and lets showPresence choose the wording from both.
        observations_.presenceFollows.push_back(manager->presenceHandler->onlineStatusForUser(userId, [weak](bool online) {
            if (auto self = weak.lock()) {
                self->online_ = online;
                self->showPresence();
            }
        }));
        observations_.presenceFollows.push_back(
            manager->presenceHandler->lastOnlineDateForUser(userId, [weak](std::optional<int64_t> seconds) {
                if (auto self = weak.lock()) {
                    // The date comes in seconds and is kept in milliseconds: 1700000000 becomes
                    // 1700000000000. No date clears the stored one, so the subtitle falls back to
                    // "offline".
                    self->lastOnline_ = seconds ? std::optional<int64_t>(*seconds * 1000) : std::nullopt;
                    self->showPresence();
                }
            }));
    }
    sendTextAsChatOpens();
    // Without a stored full name, or with an empty one, the title shows the user's id.
    const std::string fullname = recipient->storedFullname ? recipient->fullname() : "";
    setTitle(fullname.empty() ? userId : fullname);
}

void ChatMessagesVC::setupConnectionStatus() {
    // The screen starts in the disconnected look and leaves it only when an event or the query
    // below says otherwise.
    showConnected(false);
    const auto manager = ChatManager::getInstance();
    if (!manager || !manager->connectionStatusHandler) return;
    const auto weak = weakSelf();
    auto& status = *manager->connectionStatusHandler;
    // The look follows the link for as long as the screen shows: one opened while cut off lets its member
    // send as soon as the link is back, and one that loses the link stops offering to send.
    observations_.connection = manager->connectionStatusHandler;
    for (const bool connected : {true, false}) {
        const int event = connected ? ChatConnectionStatusHandler::kEventConnected : ChatConnectionStatusHandler::kEventDisconnected;
        observations_.connectionHandles.push_back(status.observeEvent(event, [weak, connected] {
            if (auto self = weak.lock()) self->showConnected(connected);
        }));
    }
    // The events tell changes only: the state at opening is read once.
    status.isStatusConnectedWithCompletionBlock([weak](bool connected, const platform::OptionalError&) {
        auto self = weak.lock();
        if (self && connected) self->showConnected(true);
    });
}

// Switches the title and send button together. While the link is down the name button is hidden,
// so the profile cannot be opened from it, and the subtitle tells of the lost link; when it
// returns, the presence stored meanwhile is shown.
void ChatMessagesVC::showConnected(bool connected) {
    linkUp_ = connected;
    titleView_->usernameButton->setHidden(!connected);
    titleView_->showActivity(!connected);
    sendButton_->setEnabled(connected);
    if (connected) showPresence();
    else setSubTitle(ChatLocal::translate("ChatDisconnected"));
}

void ChatMessagesVC::showPresence() {
    // Presence may still change while the link is down. Returning here keeps it from overwriting
    // the disconnected subtitle; the values stay stored until showConnected(true) calls this
    // again.
    if (!linkUp_) return;
    if (online_) setSubTitle(ChatLocal::translate("online"));
    else if (lastOnline_) {
        setSubTitle(platform::format("%@ %@", {ChatLocal::translate("last seen"), ChatStringUtil::timeFromNowToString(*lastOnline_)}));
    } else {
        setSubTitle(ChatLocal::translate("offline"));
    }
}

void ChatMessagesVC::setupForGroupMode() {
    titleView_->showActivity(false);
    initConversationHandler();
    // Someone who is not a member can read the conversation but gets no write bar, and a text
    // waiting to be sent is left unsent.
    hideBottomView(!imInGroup());
    if (imInGroup()) sendTextAsChatOpens();
    setTitle(group->name.value_or(""));
    showGroupMembers();
}

bool ChatMessagesVC::imInGroup() const { return group && group->isMember(senderId_); }

// The subtitle is filled in when the members' details arrive, which may be after the screen has
// gone, hence the weak pointer. A group without details gives an empty list of names.
void ChatMessagesVC::showGroupMembers() {
    const auto weak = weakSelf();
    group->completeGroupMembersMetadataWithCompletionBlock([weak](const ChatGroup& completed) {
        auto self = weak.lock();
        if (!self) return;
        self->setSubTitle(ChatUtil::groupMembersFullnamesAsStringForUI(completed.membersFull.value_or(std::vector<ChatUser>{})));
    });
}

// Expects recipient or group to be set, as both callers ensure: the else branch dereferences group
// unchecked. Without a manager or a handler the screen stays up but neither receives nor sends.
void ChatMessagesVC::initConversationHandler() {
    const auto manager = ChatManager::getInstance();
    if (!manager) return;
    if (recipient) {
        conversationHandler_ = manager->getConversationHandlerForRecipient(*recipient);
    } else {
        conversationHandler_ = manager->getConversationHandlerForGroup(*group);
        if (manager->groupsHandler) {
            observations_.groupsHandler = manager->groupsHandler;
            // Kept in observations_ as well as handed over, because end() needs the same pointer
            // to remove the subscriber again.
            observations_.groupsSubscriber = std::make_shared<WeakGroupsSubscriber>(weakSelf());
            manager->groupsHandler->addSubscriber(observations_.groupsSubscriber);
        }
    }
    if (!conversationHandler_) return;
    observations_.handler = conversationHandler_;
    conversationHandler_->connect();
    subscribeForMessages();
}

void ChatMessagesVC::showAsOpen(bool open) {
    const auto manager = ChatManager::getInstance();
    if (!manager || !conversationHandler_) return;
    if (!open) {
        // Another screen shown meanwhile stays open; the one under this, if any, is open again.
        observations_.hide();
        return;
    }
    // A conversation already reported as shown is not reported twice. Otherwise the first number
    // would be overwritten, and hide() could no longer give it back.
    if (observations_.shown != 0) return;
    // The list's handler holds the row and hears the next message: started here when no list started it
    // (a host application's contact screen opening the conversation modally).
    const auto list = manager->getAndStartConversationsHandler();
    observations_.list = list;
    observations_.shown = list->conversationShown(conversationHandler_->conversationId());
}

void ChatMessagesVC::subscribeForMessages() {
    // Removing the old observers first makes this safe to repeat, as happens on a change of the
    // group. Without it each message would be handled once per subscription.
    unsubscribe();
    if (!conversationHandler_) return;
    const auto weak = weakSelf();
    auto& handles = observations_.handles;
    handles.push_back(conversationHandler_->observeEvent(ChatConversationHandler::kEventMessageAdded, [weak](const ChatMessage&) {
        if (auto self = weak.lock()) self->messageReceived();
    }));
    handles.push_back(
        conversationHandler_->observeEvent(ChatConversationHandler::kEventMessageChanged, [weak](const ChatMessage& message) {
            auto self = weak.lock();
            if (self && self->containerTVC_) self->containerTVC_->messageUpdated(message);
        }));
    handles.push_back(conversationHandler_->observeEvent(1, [weak](const ChatMessage& message) {
        auto self = weak.lock();
        if (self && self->containerTVC_) self->containerTVC_->messageDeleted(message);
    }));
}

void ChatMessagesVC::unsubscribe() { observations_.removeHandles(); }

void ChatMessagesVC::stopObserving() {
    observations_.end();
    keyboardObservers_.clear();
    // end() has just cancelled the timer that would have cleared this flag. Left set, it would
    // make messageReceived skip all later messages.
    messagesArriving_ = false;
}

// The text and attributes are copied out and cleared before sending, so they go out once, even if
// this is called again.
void ChatMessagesVC::sendTextAsChatOpens() {
    if (!textToSendAsChatOpens) return;
    const std::string text = *textToSendAsChatOpens;
    const auto attributes = attributesToSendAsChatOpens;
    textToSendAsChatOpens.reset();
    attributesToSendAsChatOpens.reset();
    sendMessage(text, attributes);
    messageTextField_->becomeFirstResponder();
}

// ---- rendering ----

void ChatMessagesVC::messageReceived() {
    if (messagesArriving_) {
        chatTrace("MESSAGES STILL ARRIVING, NOT RENDERING!");
        return;
    }
    if (observations_.timer) observations_.timer->invalidate();
    const auto weak = weakSelf();
    observations_.timer = platform::ui::Timer::schedule(kRenderThrottleMs, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->endNewMessageTimer();
    });
    messagesArriving_ = true;
    renderMessages();
}

void ChatMessagesVC::endNewMessageTimer() {
    chatTrace("END RECEIVING MESSAGES. RENDERING.");
    if (observations_.timer) observations_.timer->invalidate();
    observations_.timer.reset();
    messagesArriving_ = false;
    renderMessages();
}

// The work is queued, so the message count is read when the table is redrawn and not when the
// message came. An empty conversation gives index -1, which does no harm because the table reloads
// as a whole whatever the index. The scroll follows the reload so that it aims at the new last
// row.
void ChatMessagesVC::renderMessages() {
    const auto weak = weakSelf();
    platform::Device::current().mainQueue().async([weak] {
        auto self = weak.lock();
        if (!self || !self->containerTVC_ || !self->conversationHandler_) return;
        ++self->renders_;
        self->containerTVC_->reloadDataTableViewOnIndex(static_cast<int>(self->conversationHandler_->messages().size()) - 1);
        self->containerTVC_->scrollToLastMessage(false);
    });
}

// ---- sending ----

void ChatMessagesVC::sendAction() {
    chatTrace("sendAction()");
    sendMessage(messageTextField_->text());
}

void ChatMessagesVC::sendMessage(const std::string& text, const std::optional<nlohmann::json>& attributes) {
    // Membership may have ended while the screen was open, so it is tested at each send. The write
    // bar then goes away and the typed text stays in the field.
    if (group && !imInGroup()) {
        hideBottomView(true);
        messageTextField_->resignFirstResponder();
        return;
    }
    if (blank(text) || !conversationHandler_) return;
    conversationHandler_->sendTextMessage(text, std::nullopt, attributes, [](const ChatMessage& message, const platform::OptionalError&) {
        chatTrace(platform::format("Message %@ successfully sent. ID: %@", {message.text.value_or(""), message.messageId.value_or("")}));
    });
    // Cleared at once, without waiting for the send to complete. Blank text returned earlier, so
    // it is not cleared.
    messageTextField_->setText("");
}

// Sends an ordinary text message of type "dropbox" whose text is name and link joined by a space,
// with the details as attributes. The thumbnails are written last into the same object: a
// thumbnail under the key "size", for example, would replace the file's size.
void ChatMessagesVC::sendDropboxMessage(const std::string& name, const std::string& link, const std::string& size,
                                        const std::string& iconURL, const std::map<std::string, std::string>& thumbs) {
    if (group && !imInGroup()) {
        hideBottomView(true);
        messageTextField_->resignFirstResponder();
        return;
    }
    if (!conversationHandler_) return;
    nlohmann::json attributes = {{"link", link}, {"size", size}, {"iconURL", iconURL}};
    for (const auto& [key, address] : thumbs) attributes[key] = address;
    conversationHandler_->sendTextMessage(platform::format("%@ %@", {name, link}), std::string("dropbox"), attributes,
                                          [](const ChatMessage&, const platform::OptionalError&) {});
}

// Works in three steps, each started by the end of the one before: append a placeholder message,
// upload the picture, then send the message with the picture's address. The placeholder is in the
// conversation from the first step on, so the member sees the picture while it uploads.
void ChatMessagesVC::sendImage(const platform::media::Image& image) {
    if (!conversationHandler_) return;
    // The upload's end finishes the message through the handler even after this screen has gone.
    const auto handler = conversationHandler_;
    const auto weak = weakSelf();
    handler->appendImagePlaceholderMessageWithImage(image, std::nullopt, [handler, image, weak](const ChatMessage& placeholder, const platform::OptionalError&) {
        chatTrace("Image placeholder message created and appended.");
        // The picture is stored under the placeholder's message id before the redraw below, so the
        // table can take it from the cache when it draws the row.
        ChatImageCache::getSharedInstance().addImage(std::make_shared<const platform::media::Image>(image),
                                                     placeholder.messageId.value_or(""));
        // The row was laid out before its picture was at hand: drawn again at the picture's height, the
        // member sees it whole at the bottom.
        if (auto self = weak.lock()) self->renderMessages();
        handler->uploadImage(
            image, placeholder.imageFilename(),
            [handler, placeholder](const std::optional<std::string>& address, const platform::OptionalError& error) {
                // A copy, because the captured placeholder is const inside the lambda. It keeps
                // the placeholder's id, so the status change or the send concerns the message
                // already shown.
                ChatMessage message = placeholder;
                // A missing address counts as a failure even without an error. The message is
                // marked as failed and never reaches the send below.
                if (error || !address) {
                    platform::logFormat("Error during image upload.");
                    message.status = ChatMessage::kStatusFailed;
                    handler->updateMessageStatus(ChatMessage::kStatusFailed, message);
                    return;
                }
                message.text = ChatMessage::imageTextPlaceholder(*address);
                message.setImageURL(*address);
                message.status = ChatMessage::kStatusSending;
                handler->sendImagePlaceholderMessage(message, [](const ChatMessage&, const platform::OptionalError&) {
                    chatTrace("Image message successfully sent.");
                });
            },
            {});
    });
}

void ChatMessagesVC::hideBottomView(bool hide) {
    chatTrace(hide ? "Hide write box" : "Show write box");
    bottomView_->setHidden(hide);
    // The frames depend on whether the bar is hidden, so a new layout is needed to give its height
    // to the table or take it back.
    view()->setNeedsLayout();
}

void ChatMessagesVC::setTitle(const std::string& title) {
    // Named in full because this method has the same name as the base class's and would otherwise
    // call itself. The button needs the text too, as the navigation item shows titleView_ in place
    // of a plain title.
    ViewController::setTitle(title);
    titleView_->usernameButton->setTitle(title);
}

void ChatMessagesVC::setSubTitle(const std::string& subtitle) { titleView_->statusLabel->setText(subtitle); }

// ---- attach and pictures ----

void ChatMessagesVC::addContentAction() {
    const auto weak = weakSelf();
    auto sheet = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", platform::localizedString("Attach"), platform::ui::AlertController::Style::ActionSheet);
    // A Device without a camera is offered the library only.
    if (platform::ui::Application::current().cameraAvailable()) {
        sheet->addAction({platform::localizedString("Photo"), platform::ui::AlertAction::Style::Default, [weak] {
                              chatTrace("Open photo");
                              if (auto self = weak.lock()) self->presentPicker(true);
                          }});
    }
    sheet->addAction({platform::localizedString("Photo from library"), platform::ui::AlertAction::Style::Default, [weak] {
                          chatTrace("Open photo");
                          if (auto self = weak.lock()) self->presentPicker(false);
                      }});
    sheet->addAction({platform::localizedString("Dropbox"), platform::ui::AlertAction::Style::Default, [] { chatTrace("Open dropbox"); }});
    sheet->addAction({platform::localizedString("Cancel"), platform::ui::AlertAction::Style::Cancel, [] { chatTrace("cancel"); }});
    sheet->popoverAnchor().setSourceView(attachButton_);
    present(sheet, true);
}

void ChatMessagesVC::presentPicker(bool camera) {
    // A reference to the member, so the picker made on first use is kept and shown again next
    // time. Camera and library each have their own, since the source is set only on creation.
    auto& picker = camera ? imagePickerController_ : photoLibraryController_;
    if (!picker) {
        picker = platform::ui::ViewController::create<platform::ui::ImagePickerController>();
        picker->setSourceType(camera ? platform::ui::ImagePickerController::SourceType::Camera
                                     : platform::ui::ImagePickerController::SourceType::PhotoLibrary);
        picker->setAllowsEditing(false);
        picker->setDelegate(weakSelf());
    }
    present(picker, true);
}

void ChatMessagesVC::didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) {
    picker.dismiss(true);
    if (!picked.originalImage) {
        platform::logFormat("ChatMessagesVC: the picked media holds no picture; nothing to send");
        return;
    }
    auto scaled = ChatImageUtil::scaleImage(ChatImageUtil::adjustEXIF(*picked.originalImage), {kPickedImageSide, kPickedImageSide});
    if (!scaled.ok()) {
        platform::logFormat("ChatMessagesVC: the picked picture cannot be drawn; nothing to send");
        return;
    }
    // Kept in a member because the preview opens in a later turn of the main queue, where
    // prepareForSegue reads it. The early returns above leave it untouched and open no preview.
    scaledImage_ = std::move(*scaled.value);
    const auto weak = weakSelf();
    // The preview comes up once the picker has gone.
    platform::Device::current().mainQueue().async([weak] {
        if (auto self = weak.lock()) self->performSegue(kSegueImagePreview);
    });
}

void ChatMessagesVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier == kSegueGroupInfo) {
        auto info = std::dynamic_pointer_cast<ChatGroupInfoVC>(segue.destination);
        if (info && group) info->group = *group;
        return;
    }
    if (segue.identifier != kSegueImagePreview) return;
    auto preview = std::dynamic_pointer_cast<ChatImagePreviewVC>(segue.destination);
    // The segue may lead to the preview itself or to a navigation controller around it. In the
    // second case the first cast gave null and the preview is taken from the top of the stack.
    if (auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination)) {
        preview = std::dynamic_pointer_cast<ChatImagePreviewVC>(navigation->topViewController());
    }
    if (!preview) return;
    preview->image = scaledImage_;
    preview->recipientFullname = recipient ? recipient->fullname() : group ? group->name.value_or("") : "";
}

void ChatMessagesVC::goToProfile() {
    chatTrace(platform::format("RECIPIENT FULL NAME: %@", {recipient ? recipient->fullname() : std::string()}));
    if (group) {
        performSegue(kSegueGroupInfo);
        return;
    }
    if (!recipient) return;
    // Profiles of single users are shown by the host application through this callback; without
    // one, a tap on the name only leaves a trace.
    auto& callback = ChatUIManager::getInstance().pushProfileCallback;
    if (!callback) {
        chatTrace("Default profile view not implemented.");
        return;
    }
    callback(ChatUser(recipient->userId.value_or(""), recipient->fullname()), *this);
}

// ---- group changes ----

void ChatMessagesVC::groupAddedOrChanged(const ChatGroup& changed) {
    chatTrace(platform::format("Group added or changed delegate. Group name: %@", {changed.name.value_or("")}));
    // Changes of groups with another id are dropped here, as is any change while the screen shows
    // a direct conversation.
    if (!group || changed.groupId != group->groupId) return;
    chatTrace(platform::format("Notified to view that %@ changed. Checking possible view changes.", {changed.name.value_or("")}));
    groupConfigurationChanged(changed);
}

void ChatMessagesVC::groupConfigurationChanged(const ChatGroup& changed) {
    // Stored first, because imInGroup below must judge by the new member list. A user just added
    // is subscribed and connected and gets the write bar; one just removed has the handler
    // disposed and loses the bar.
    group = changed;
    if (conversationHandler_) {
        if (imInGroup()) {
            subscribeForMessages();
            conversationHandler_->connect();
        } else {
            // Disposing removes every observer of the handler, the screen's among them.
            conversationHandler_->dispose();
            // Only the list is emptied; passing these handles to the handler again would ask it to
            // remove observers it no longer has.
            observations_.handles.clear();
        }
    }
    hideBottomView(!imInGroup());
    setTitle(group->name.value_or(""));
    showGroupMembers();
}

// ---- keyboard, badge, leaving ----

void ChatMessagesVC::dismissKeyboardFromTableView(bool install) {
    if (install) view()->addGestureRecognizer(tapToDismissKB_);
    else view()->removeGestureRecognizer(*tapToDismissKB_);
}

void ChatMessagesVC::keyboardMoved(const nlohmann::json& userInfo, bool showing) {
    double height = 0;
    if (showing) {
        // Anyone may post under these names: a frame that is missing or not a number counts as none.
        const auto frame = userInfo.find(platform::ui::Keyboard::kFrameEndKey);
        // A height of 300 is taken as 300, while the string "300", -5 or a missing height leaves
        // 0. The checks run in this order because reading the value as a double throws if it is
        // not a number.
        if (frame != userInfo.end() && frame->is_object() && frame->contains("height") && (*frame)["height"].is_number()) {
            const double value = (*frame)["height"].get<double>();
            if (std::isfinite(value) && value > 0) height = value;
        }
    }
    keyboardHeight_ = height;
    view()->setNeedsLayout();
    // The layout is forced now, so that the table already has its shorter height when it scrolls
    // to the last message below.
    view()->layoutIfNeeded();
    if (showing && containerTVC_) containerTVC_->scrollToLastMessage(true);
}

void ChatMessagesVC::playSound() {
    // The sound is loaded on first use and then kept. A failed load leaves sound_ empty, so the
    // next call tries again.
    if (!sound_) {
        auto made = platform::ui::SystemSound::create(platform::StringTables::resourcesFolder() / "inline.caf");
        if (!made.ok()) {
            platform::logFormat("ChatMessagesVC: %@", {made.error->text()});
            return;
        }
        sound_ = *made.value;
    }
    sound_->play();
}

void ChatMessagesVC::customRoundImage(platform::ui::View& view) {
    customcornerRadius(view, 15);
    view.setBorderColor(platform::ui::Color::gray());
}

void ChatMessagesVC::customcornerRadius(platform::ui::View& view, double cornerRadius) {
    view.setCornerRadius(cornerRadius);
    view.setClipsToBounds(false);
    view.setBorderWidth(0);
}

void ChatMessagesVC::updateUnreadMessagesCount() {
    if (unread_count <= 0) {
        unreadLabel_->setHidden(true);
        return;
    }
    unreadLabel_->setText(platform::format("%d", {unread_count}));
    unreadLabel_->setHidden(false);
}

void ChatMessagesVC::cancelAction() {
    chatTrace("Dismissing Messages view.");
    // Copied so that the completion does not need this screen, which may be gone by the time the
    // dismissal ends.
    auto callback = dismissModalCallback;
    dismiss(true, [callback] {
        if (callback) callback();
    });
}

void ChatMessagesVC::viewWillAppear(bool) {
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    if (observations_.handler) showAsOpen(true);
    if (containerTVC_) containerTVC_->scrollToLastMessage(false);
}

void ChatMessagesVC::viewDidAppear(bool) {
    if (auto navigation = navigationController()) navigation->setBackSwipeDelegate(weakSelf());
    updateUnreadMessagesCount();
}

void ChatMessagesVC::viewWillDisappear(bool) {
    view()->endEditing();
    // Not put back if the screen shows again, as on the phone.
    unreadLabel_->removeFromSuperview();
    if (auto navigation = navigationController()) navigation->setBackSwipeDelegate({});
    showAsOpen(false);
    // Being covered by another screen ends here, with the observers still in place, so messages
    // keep arriving underneath. What follows is the teardown for a screen that really leaves.
    if (!leavesParent()) return;
    navigationItem().setTitleView(nullptr);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    stopObserving();
    // The table may outlive this point, so its links to the screen and the handler are emptied.
    if (containerTVC_) {
        containerTVC_->setVc({});
        containerTVC_->setConversationHandler({});
    }
}

}  // namespace tandivo::chat
