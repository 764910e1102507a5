/*
 * Shows one session's conversation list in a table and carries its changes, row actions and
 * openings to the rest of the chat UI. On appearing, it compares the signed-in user and list
 * handler with those it was built for, and on a difference drops its observers and builds again.
 * The table reads the handler's own list on demand and keeps no copy, so a change must reach the
 * handler before the table is told of it. Every way of opening a conversation fills selection_
 * first and then performs the chat segue, where prepareForSegue passes it on.
 */
#include "chat_engine_ui/ChatConversationsVC.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatService.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/CellConfigurator.h"
#include "chat_engine_ui/ChatConversationCell.h"
#include "chat_engine_ui/ChatConversationsMenuCell.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatPlaceholderCell.h"
#include "chat_engine_ui/ChatStatusTitle.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/main_queue_work.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

using platform::ui::IndexPath;

// Matched against the start of a conversation id in archive(): "support-group-42" is archived and
// closed, while "group-42" is only archived.
constexpr const char* kSupportGroupPrefix = "support-group-";
constexpr double kTitleWidth = 170;

// Nothing to send as a conversation opens. One object rather than a temporary at each call: GCC, inlining
// the making and dropping of an empty optional JSON value at -O2, warns that its value may be read unset.
const std::optional<nlohmann::json> kNoAttributes;

}  // namespace

// The work captures a copy of the subscriptions and never this, since the object may be gone by
// the time the queue runs it. weakSelf() is no use here either: the last shared owner has already
// let go. A list whose view never loaded has no device_ and no observers to end.
ChatConversationsVC::~ChatConversationsVC() {
    // The last owner may let go of the list anywhere: the observations end on its Device's main queue.
    if (auto device = device_.lock()) {
        platform::onMainQueueOf(*device, [subscriptions = subscriptions_]() mutable { subscriptions.end(); });
    }
}

// Handle 0 stands for "not observed", so a partly filled set can be ended too. Handlers that are
// already gone are skipped. The reset at the end makes a second call harmless and brings
// added_handle back to 0, which subscribe() needs before it will observe again.
void ChatConversationsVC::Subscriptions::end() {
    if (auto list = handler.lock()) {
        for (auto handle : {added_handle, changed_handle, read_status_changed_handle, deleted_handle}) {
            if (handle != 0) list->removeObserverWithHandle(handle);
        }
    }
    if (auto status = connection.lock()) {
        for (auto handle : {connectedHandle, disconnectedHandle}) {
            if (handle != 0) status->removeObserverWithHandle(handle);
        }
    }
    *this = Subscriptions{};
}

// Needs a shared_ptr that already owns the list, so it can't be called from a constructor or the
// destructor. Callbacks take this weak pointer and lock it when they run, so a pending one neither
// keeps the list alive nor touches a destroyed one.
std::weak_ptr<ChatConversationsVC> ChatConversationsVC::weakSelf() {
    return std::static_pointer_cast<ChatConversationsVC>(shared_from_this());
}

// The pointer leads into the handler's own vector, and the lock taken here ends on return. Use it
// at once and don't store it: a change to the list may move or remove the elements behind it.
const std::vector<ChatConversation>* ChatConversationsVC::conversations() const {
    auto handler = handler_.lock();
    return handler ? &handler->conversations() : nullptr;
}

// Tells real conversation rows from all others: the menu row, the placeholder and an index past
// the end all give nullptr. With 3 conversations row 2 gives the last one and row 3 nullptr; with
// none, row 0 is the placeholder and gives nullptr. Callers rely on that instead of checking
// ranges themselves.
const ChatConversation* ChatConversationsVC::conversationAt(IndexPath indexPath) const {
    const auto* shown = conversations();
    if (indexPath.section != kConversationsSection || !shown || indexPath.row < 0 ||
        indexPath.row >= static_cast<int>(shown->size())) {
        // The negative check above has to come before the cast to size_t below, which would turn
        // -1 into a huge index.
        return nullptr;
    }
    return &(*shown)[static_cast<size_t>(indexPath.row)];
}

// ---- loading ----

void ChatConversationsVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("conversationsTable");
    setView(tableView_);
}

void ChatConversationsVC::viewDidLoad() {
    // Kept for the destructor, which may run where this Device can't be reached as the current
    // one.
    device_ = platform::Device::current().shared_from_this();
    const auto weak = weakSelf();
    tableView_->setEstimatedRowHeight(kRowHeight);
    tableView_->setRowHeight(platform::ui::TableView::kAutomaticDimension);
    // Both reuse identifiers have to be registered before the table asks for rows, because
    // cellForRow dequeues by them.
    tableView_->registerCell<ChatConversationsMenuCell>(ChatConversationsMenuCell::kReuseIdentifier);
    tableView_->registerCell<ChatPlaceholderCell>(ChatPlaceholderCell::kReuseIdentifier);
    CellConfigurator::registerCells(*tableView_);
    tableView_->setDataSource(std::weak_ptr<ChatConversationsVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatConversationsVC>(weak));
    const auto manager = ChatManager::getInstance();
    // Without a manager the image cache stays null and groupsMode_ keeps its default of true, so
    // the menu row shows.
    if (manager) {
        imageCache_ = manager->imageCache;
        groupsMode_ = manager->groupsMode;
    }
    addUnwindAction(kUnwindToConversations, [](platform::ui::ViewController&) { platform::logFormat("unwindToConversationsView. no impl."); });
    // Creates titleView_, which the connection callbacks use without a null check. It therefore
    // has to happen here, before viewWillAppear can register those callbacks.
    customizeTitleView();
    setupBarButtons();
}

void ChatConversationsVC::customizeTitleView() {
    titleView_ = std::make_shared<ChatStatusTitle>();
    // Narrower than on the conversation screen: two bar buttons share the right side here.
    titleView_->setFrame({0, 0, kTitleWidth, ChatStatusTitle::kHeight});
    navigationItem().setTitleView(titleView_);
    setTitle("Chat");
    titleView_->usernameButton->setTitle("Chat");
    // Starts out as disconnected until viewDidAppear asks for the real state or a connection event
    // arrives.
    setUIStatusDisconnected();
}

void ChatConversationsVC::changeTitle() {
    titleView_->usernameButton->setTitle(platform::UserDefaults::current().stringValue("userChatDomain").value_or("Chat"));
}

void ChatConversationsVC::setupBarButtons() {
    const auto weak = weakSelf();
    // Builds a bar item whose action calls the given member function through a weak pointer. A
    // null action leaves the item without one, which is how the spacer is made.
    const auto item = [weak](std::string identifier, void (ChatConversationsVC::*action)()) {
        platform::ui::BarButtonItem made;
        made.identifier = std::move(identifier);
        if (action) {
            made.action = [weak, action] {
                if (auto self = weak.lock()) ((*self).*action)();
            };
        }
        return made;
    };
    auto navigation = navigationController();
    // A cancel button appears only where there is something to dismiss: the list was flagged as
    // modal, or its navigation controller was itself presented.
    if (isModal || (navigation && navigation->presentingViewController())) {
        auto cancel = item("cancelButton", &ChatConversationsVC::cancelAction);
        cancel.title = ChatLocal::translate("cancel");
        navigationItem().setLeftItem(cancel);
    } else {
        // Keeps the title centred, as the other tabs' bars do.
        auto spacer = item("spacerButton", nullptr);
        spacer.title = std::string(20, ' ');
        navigationItem().setLeftItem(spacer);
    }
    auto write = item("writeToButton", &ChatConversationsVC::write_to_action);
    write.image = platform::ui::BundleImages::named("baseline_create_black_24pt.png");
    auto archived = item("archivedButton", &ChatConversationsVC::archived_action);
    archived.image = platform::ui::BundleImages::named("baseline_history_black_24pt.png");
    navigationItem().setRightItems({write, archived});
}

// ---- building for the signed-in user ----

void ChatConversationsVC::viewWillAppear(bool) {
    initializeWithSignedUser();
    // Comes after the build because it acts on handler_, which the build may just have replaced.
    // With no conversation marked as open, showNotificationWindow no longer holds back the banner
    // for the one left behind.
    resetCurrentConversation();
}

void ChatConversationsVC::viewDidAppear(bool) {
    // The row stayed selected while its conversation was on top; it is deselected with an
    // animation now that the user is back.
    if (selectedConversationIndexPath_) {
        tableView_->deselectRow(*selectedConversationIndexPath_, true);
        selectedConversationIndexPath_.reset();
    }
    const auto manager = ChatManager::getInstance();
    if (!manager || !manager->connectionStatusHandler) return;
    const auto weak = weakSelf();
    // Asks for the present state, so the title doesn't have to wait for the next connect or
    // disconnect event. The answer may come after the list is gone, hence the weak pointer.
    manager->connectionStatusHandler->isStatusConnectedWithCompletionBlock([weak](bool connected, const platform::OptionalError&) {
        auto self = weak.lock();
        if (!self) return;
        if (connected) self->setUIStatusConnected();
        else self->setUIStatusDisconnected();
    });
}

void ChatConversationsVC::viewWillDisappear(bool) {
    // Being covered by a conversation or another pushed screen keeps the observers, so the list
    // stays current underneath. They end only when the list itself leaves its parent.
    if (leavesParent()) removeSubscribers();
}

// Does nothing while nobody is signed in or when both the user and the handler are unchanged, so
// returning from a conversation doesn't rebuild. The same user with a new handler does rebuild, as
// does a handler that has expired.
void ChatConversationsVC::initializeWithSignedUser() {
    const auto manager = ChatManager::getInstance();
    if (!manager || !manager->loggedUser) return;
    const ChatUser& signedIn = *manager->loggedUser;
    // A session stopped and started again for the same user brings a new list handler: follow it.
    const bool sameHandler = !handler_.expired() && handler_.lock() == manager->conversationsHandler;
    if (me_ && me_->userId == signedIn.userId && sameHandler) return;
    // The old observers must end first: subscribe() returns early while added_handle is set, and
    // the new handler would then go unobserved.
    removeSubscribers();
    handler_.reset();
    me_ = signedIn;
    initChat();
    tableView_->reloadData();
}

// Relies on initializeWithSignedUser having checked that there is a manager and a signed-in user.
// The handler is held only weakly here and in the configurator's callback, so the list doesn't
// prolong a session that has been stopped.
void ChatConversationsVC::initChat() {
    const auto manager = ChatManager::getInstance();
    auto handler = manager->getAndStartConversationsHandler();
    subscribe(handler);
    handler_ = handler;
    const std::weak_ptr<ChatConversationsHandler> weakHandler = handler;
    // Gives the configurator a way to look the list up at each use, rather than a pointer that
    // could outlive the handler.
    cellConfigurator_ = std::make_shared<CellConfigurator>(tableView_, imageCache_, [weakHandler]() -> const std::vector<ChatConversation>* {
        auto held = weakHandler.lock();
        return held ? &held->conversations() : nullptr;
    });
    setupConnectionStatusHandler();
}

void ChatConversationsVC::subscribe(const std::shared_ptr<ChatConversationsHandler>& handler) {
    if (subscriptions_.added_handle != 0) {
        platform::logFormat("Subscribe(): just subscribed to conversations handler. Do nothing.");
        return;
    }
    const auto weak = weakSelf();
    // Shared by "added" and "moved to top": both change the order of rows, so both need a full
    // reload and may deserve a banner.
    const auto received = [weak](const ChatConversation& conversation) {
        if (auto self = weak.lock()) self->conversationReceived(conversation);
    };
    subscriptions_.handler = handler;
    subscriptions_.added_handle = handler->observeEvent(ChatConversationsHandler::kEventAdded, received);
    subscriptions_.changed_handle = handler->observeEvent(ChatConversationsHandler::kEventMovedToTop, received);
    // A change in place moves no row, so only the cell at the conversation's own index is restyled
    // and the table isn't reloaded.
    subscriptions_.read_status_changed_handle =
        handler->observeEvent(ChatConversationsHandler::kEventChangedInPlace, [weak](const ChatConversation& conversation) {
            auto self = weak.lock();
            if (!self) return;
            updateReadStatusForConversationCell(conversation, {kConversationsSection, conversation.indexInMemory},
                                                *self->tableView_);
        });
    subscriptions_.deleted_handle = handler->observeEvent(ChatConversationsHandler::kEventRemoved, [weak](const ChatConversation&) {
        if (auto self = weak.lock()) self->conversationDeleted();
    });
}

void ChatConversationsVC::removeSubscribers() { subscriptions_.end(); }

void ChatConversationsVC::setupConnectionStatusHandler() {
    const auto manager = ChatManager::getInstance();
    if (!manager || !manager->connectionStatusHandler) return;
    const auto weak = weakSelf();
    auto& status = *manager->connectionStatusHandler;
    // Remembered along with the handles so that end() can remove them from the same object that
    // issued them.
    subscriptions_.connection = manager->connectionStatusHandler;
    subscriptions_.connectedHandle = status.observeEvent(ChatConnectionStatusHandler::kEventConnected, [weak] {
        if (auto self = weak.lock()) self->setUIStatusConnected();
    });
    subscriptions_.disconnectedHandle = status.observeEvent(ChatConnectionStatusHandler::kEventDisconnected, [weak] {
        if (auto self = weak.lock()) self->setUIStatusDisconnected();
    });
}

void ChatConversationsVC::setUIStatusConnected() {
    titleView_->usernameButton->setHidden(false);
    titleView_->showActivity(false);
    titleView_->statusLabel->setText(ChatLocal::translate("ChatConnected"));
}

// The opposite of setUIStatusConnected: the title button gives way to the activity indicator. Both
// set all three parts, so they can be called in any order and repeatedly.
void ChatConversationsVC::setUIStatusDisconnected() {
    titleView_->usernameButton->setHidden(true);
    titleView_->showActivity(true);
    titleView_->statusLabel->setText(ChatLocal::translate("ChatDisconnected"));
}

void ChatConversationsVC::resetCurrentConversation() {
    if (auto handler = handler_.lock()) handler->setCurrentOpenConversationId(std::nullopt);
}

// ---- events ----

void ChatConversationsVC::conversationReceived(const ChatConversation& conversation) {
    showNotificationWindow(conversation);
    tableView_->reloadData();
    updateUnreadLater();
}

void ChatConversationsVC::conversationDeleted() {
    tableView_->reloadData();
    updateUnreadLater();
}

void ChatConversationsVC::showNotificationWindow(const ChatConversation& conversation) {
    auto handler = handler_.lock();
    // The open id is checked for a value first; otherwise a conversation without an id would equal
    // "nothing open" and count as the open one.
    const bool open = handler && handler->currentOpenConversationId() &&
                      conversation.conversationId == handler->currentOpenConversationId();
    // A banner needs all three: the conversation is unread, the list isn't in a window, and the
    // conversation isn't the one being read. An unread message for B while A is open raises one;
    // the same message for A doesn't.
    if (!conversation.is_new || view()->window() || open) return;
    ChatUIManager::showNotificationWithMessage(conversation.last_message_text.value_or(""), std::nullopt,
                                              conversation.conversWith.value_or(""), conversation.conversWith_fullname);
}

void ChatConversationsVC::updateUnreadLater() {
    const auto weak = weakSelf();
    // After the reload, as the phone counts on its next main-queue turn.
    platform::Device::current().mainQueue().async([weak] {
        if (auto self = weak.lock()) self->update_unread();
    });
}

// Counts afresh from the list instead of adjusting the old number, so missed or repeated events
// can't make it drift. Flags of unread, read, unread give 2: conversations are counted, not
// messages. With the handler gone the count is 0.
void ChatConversationsVC::update_unread() {
    unread_count = 0;
    if (const auto* shown = conversations()) {
        for (const auto& conversation : *shown) unread_count += conversation.is_new ? 1 : 0;
    }
    auto navigation = navigationController();
    // The list is the root of its stack, so index 1 is the screen directly above it. With nothing
    // there, or some screen other than a conversation, only the list's own count is updated.
    if (!navigation || navigation->viewControllers().size() < 2) return;
    if (auto open = std::dynamic_pointer_cast<ChatMessagesVC>(navigation->viewControllers()[1])) {
        open->unread_count = unread_count;
        open->updateUnreadMessagesCount();
    }
}

// Touches the cell only and leaves the stored conversation alone, so the caller has to update the
// handler itself. An index path that is off screen needs nothing, and the cast passes over the
// menu and placeholder cells.
void ChatConversationsVC::updateReadStatusForConversationCell(const ChatConversation& conversation, IndexPath indexPath,
                                                              platform::ui::TableView& table) {
    if (!CellConfigurator::isIndexPathVisible(indexPath, table)) return;
    if (auto cell = std::dynamic_pointer_cast<ChatConversationCell>(table.cellForRow(indexPath))) {
        CellConfigurator::changeReadStatus(conversation, *cell);
    }
}

// ---- table ----

int ChatConversationsVC::numberOfRows(platform::ui::TableView&, int section) {
    if (section == kMenuSection) return 1;
    const auto* shown = conversations();
    return shown && !shown->empty() ? static_cast<int>(shown->size()) : 1;
}

std::optional<double> ChatConversationsVC::heightForRow(platform::ui::TableView&, IndexPath indexPath) {
    // With groups mode off the menu row still exists but has no height. The section numbers and
    // row counts therefore stay the same in both modes.
    if (indexPath.section == kMenuSection) return groupsMode_ ? ChatConversationsMenuCell::kHeight : 0;
    return kRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell> ChatConversationsVC::cellForRow(platform::ui::TableView& table, IndexPath indexPath) {
    if (indexPath.section == kMenuSection) {
        auto menu = table.dequeue<ChatConversationsMenuCell>(ChatConversationsMenuCell::kReuseIdentifier);
        const auto weak = weakSelf();
        // Set at each fill because cells are reused, and weakly because the cell belongs to the
        // table this list owns: a strong capture would make a cycle.
        menu->onNewGroup = [weak] {
            if (auto self = weak.lock()) self->newGroupAction();
        };
        menu->onGroups = [weak] {
            if (auto self = weak.lock()) self->groupsAction();
        };
        return menu;
    }
    const ChatConversation* conversation = conversationAt(indexPath);
    // The configurator is missing until the first build for a signed-in user, so the placeholder
    // also covers that time.
    if (!conversation || !cellConfigurator_) {
        auto placeholder = table.dequeue<ChatPlaceholderCell>(ChatPlaceholderCell::kReuseIdentifier);
        placeholder->messageLabel->setText(ChatLocal::translate("NoConversationsYet"));
        return placeholder;
    }
    return cellConfigurator_->configureConversationCell(*conversation, indexPath);
}

std::optional<bool> ChatConversationsVC::canEditRow(platform::ui::TableView&, IndexPath indexPath) {
    // The placeholder lies in this section as well and answers true, but editActionsForRow finds
    // no conversation for it and offers no actions.
    return indexPath.section == kConversationsSection;
}

// Taps on the menu row and the placeholder end at the null check. selection_ is filled before the
// segue because prepareForSegue reads it, and the index path is kept so viewDidAppear can deselect
// the row.
void ChatConversationsVC::didSelectRow(platform::ui::TableView& table, IndexPath indexPath) {
    const ChatConversation* conversation = conversationAt(indexPath);
    auto handler = handler_.lock();
    if (!conversation || !handler) return;
    selectedConversationIndexPath_ = indexPath;
    selection_.select(*conversation);
    if (ChatConversationSelection::openRow(*conversation, *handler, table, indexPath)) performSegue(kSegueChat, weakSelf());
}

std::vector<platform::ui::TableViewRowAction> ChatConversationsVC::editActionsForRow(platform::ui::TableView&, IndexPath indexPath) {
    const ChatConversation* conversation = conversationAt(indexPath);
    if (!conversation) return {};
    const auto weak = weakSelf();
    // The title names what the swipe will do, not the present state: an unread conversation offers
    // "read". The handler works from the index path it is given and looks the conversation up
    // again, as the list may have changed since the swipe.
    platform::ui::TableViewRowAction read{
        .style = platform::ui::TableViewRowAction::Style::Normal,
        .title = ChatLocal::translate(conversation->is_new ? "ReadConversationAction" : "UnreadConversationAction"),
        .handler = [weak](const platform::ui::TableViewRowAction&, IndexPath at) {
            if (auto self = weak.lock()) self->toggleRead(at);
        },
        .color = platform::ui::Color::systemBlue()};
    platform::ui::TableViewRowAction archive{
        .style = platform::ui::TableViewRowAction::Style::Normal,
        .title = ChatLocal::translate("ArchiveConversationAction"),
        .handler = [weak](const platform::ui::TableViewRowAction&, IndexPath at) {
            if (auto self = weak.lock()) self->archive(at);
        },
        .color = kArchiveActionColor};
    return {read, archive};
}

// ---- row actions ----

void ChatConversationsVC::toggleRead(IndexPath indexPath) {
    const ChatConversation* shown = conversationAt(indexPath);
    auto handler = handler_.lock();
    if (!shown || !handler) return;
    // Works on a copy, because shown points into the list the handler is about to change. The flag
    // is flipped once and the same value goes to the handler, the cell and the server: unread
    // (true) becomes false in all three.
    ChatConversation conversation = *shown;
    conversation.is_new = !conversation.is_new;
    handler->updateLocalConversation(conversation);
    updateReadStatusForConversationCell(conversation, indexPath, *tableView_);
    update_unread();
    const auto manager = ChatManager::getInstance();
    // The list and its count are already updated by now. The remote path is built from the
    // signed-in user's id, so without one the change stays local.
    if (manager && me_ && me_->userId) {
        manager->updateConversationIsNew(ChatUtil::conversationRefForUser(*me_->userId, conversation.conversationId.value_or("")),
                                         conversation.is_new);
    }
}

// Removes the conversation from the screen before the service has answered, and archiveFailed
// brings it back on an error. The handler's list must shrink before the table's row goes, since
// the table checks its row counts against numberOfRows.
void ChatConversationsVC::archive(IndexPath indexPath) {
    const ChatConversation* shown = conversationAt(indexPath);
    auto handler = handler_.lock();
    if (!shown || !handler) return;
    // A copy, because the element behind shown is about to be removed and the callbacks below
    // still need the conversation for a possible return.
    const ChatConversation conversation = *shown;
    handler->removeLocalConversation(conversation);
    removeConversationAtIndex(indexPath);
    const std::string id = conversation.conversationId.value_or("");
    const auto weak = weakSelf();
    if (id.starts_with(kSupportGroupPrefix)) {
        // The callback owns its conversation and id, so the outcome is logged even if the list is
        // gone by then. Only putting the conversation back needs the list.
        ChatService::archiveAndCloseSupportConversation(conversation, [weak, conversation, id](const platform::OptionalError& error) {
            if (!error) {
                platform::logFormat("Support conversation %@ successfully archived and closed.", {id});
                return;
            }
            platform::logFormat("Archive and Close operation failed with error: %@", {error->text()});
            if (auto self = weak.lock()) self->archiveFailed(conversation, *error);
        });
        return;
    }
    ChatService::archiveConversation(conversation, [weak, conversation, id](const platform::OptionalError& error) {
        if (!error) {
            platform::logFormat("Conversation %@ successfully archived.", {id});
            return;
        }
        platform::logFormat("Archive operation failed with error: %@", {error->text()});
        if (auto self = weak.lock()) self->archiveFailed(conversation, *error);
    });
}

// Undoes archive() and must run after its removal. The error has already been logged by the
// caller, so the alert shows a fixed text.
void ChatConversationsVC::archiveFailed(const ChatConversation& conversation, const platform::Error&) {
    // The cloud still lists it: without this it would vanish here until its next message.
    if (auto handler = handler_.lock()) handler->insertLocalConversation(conversation);
    // Reloads everything, since the handler decides where the conversation goes back in and that
    // may not be its old row.
    tableView_->reloadData();
    update_unread();
    auto alert = platform::ui::ViewController::create<platform::ui::AlertController>(
        ChatLocal::translate("ArchiveFailedTitle"), ChatLocal::translate("ArchiveFailedMessage"),
        platform::ui::AlertController::Style::Alert);
    alert->addAction({ChatLocal::translate("OK"), platform::ui::AlertAction::Style::Default, {}});
    present(alert, true);
}

// Expects the conversation to be out of the handler's list already. Going from 2 conversations to
// 1 only deletes a row. Going from 1 to 0 deletes row 0 and inserts the placeholder at row 0 in
// the same update, so the section has 1 row before and after, as numberOfRows says.
void ChatConversationsVC::removeConversationAtIndex(IndexPath indexPath) {
    tableView_->beginUpdates();
    tableView_->deleteRows({indexPath}, platform::ui::RowAnimation::Fade);
    const auto* shown = conversations();
    if (!shown || shown->empty()) tableView_->insertRows({indexPath}, platform::ui::RowAnimation::Fade);
    tableView_->endUpdates();
    update_unread();
}

// ---- opening ----

void ChatConversationsVC::openConversationWithUser(const std::optional<ChatUser>& user, const std::optional<ChatGroup>& group,
                                                   const std::optional<std::string>& text,
                                                   const std::optional<nlohmann::json>& attributes) {
    platform::logFormat("Opening conversation with recipient: %@, group: %@",
        {user ? user->userId.value_or("") : std::string("(null)"), group ? group->groupId.value_or("") : std::string("(null)")});
    // May be called before the list was ever shown; loading the view first makes sure viewDidLoad
    // has run.
    loadViewIfNeeded();
    // Not animated, so the stack is back at the list before the segue puts the new conversation on
    // it.
    if (auto navigation = navigationController()) navigation->popToRoot(false);
    selection_.selectedRecipientTextToSend = text;
    // A user takes precedence when both are given. A direct conversation is identified by the
    // other person's user id and a group conversation by its group id, which is why the same value
    // fills two fields.
    if (user) {
        selection_.selectedRecipientId = user->userId;
        selection_.selectedRecipientFullname = user->fullname();
        selection_.selectedConversationId = user->userId;
    } else if (group) {
        selection_.selectedGroupId = group->groupId;
        selection_.selectedGroupName = group->name;
        selection_.selectedConversationId = group->groupId;
    }
    selection_.selectedRecipientAttributesToSend = attributes;
    performSegue(kSegueChat, weakSelf());
}

void ChatConversationsVC::openConversationWithUser(const ChatUser& user) {
    openConversationWithUser(user, std::nullopt, std::nullopt, kNoAttributes);
}

// Runs for taps on a row and for openConversationWithUser alike, so whatever a conversation screen
// needs from the list is handed over here. Other segues and other destination types are left
// alone.
void ChatConversationsVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier != kSegueChat) return;
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(segue.destination);
    if (!screen) return;
    // Counted now: the row just opened was marked read after the last count.
    update_unread();
    screen->unread_count = unread_count;
    screen->textToSendAsChatOpens = selection_.selectedRecipientTextToSend;
    screen->attributesToSendAsChatOpens = selection_.selectedRecipientAttributesToSend;
    selection_.prepare(*screen);
}

// ---- bar and menu ----

void ChatConversationsVC::write_to_action() {
    const auto weak = weakSelf();
    // The picker may finish without being canceled and still bring no user, so both cases are
    // checked before anything opens.
    ChatUIManager::getInstance().openSelectContactViewAsModal(*this, [weak](const std::optional<ChatUser>& user, bool canceled) {
        if (canceled) {
            platform::logFormat("Select Contact canceled");
            return;
        }
        if (!user) return;
        if (auto self = weak.lock()) self->openConversationWithUser(*user);
    });
}

void ChatConversationsVC::archived_action() { ChatUIManager::getInstance().pushArchivedConversationsView(*this); }

void ChatConversationsVC::newGroupAction() {
    const auto weak = weakSelf();
    ChatUIManager::getInstance().openCreateGroupViewAsModal(*this, [weak](const std::optional<ChatGroup>& group, bool canceled) {
        if (canceled) {
            platform::logFormat("Create group canceled");
            return;
        }
        if (!group) return;
        platform::logFormat("Group created. Opening conversation...");
        // No user is passed, so openConversationWithUser takes its group branch and uses the new
        // group's id as the conversation id.
        if (auto self = weak.lock()) self->openConversationWithUser(std::nullopt, group, std::nullopt, kNoAttributes);
    });
}

void ChatConversationsVC::groupsAction() {
    const auto weak = weakSelf();
    ChatUIManager::getInstance().openSelectGroupViewAsModal(*this, [weak](const std::optional<ChatGroup>& group, bool canceled) {
        if (canceled) {
            platform::logFormat("Select group canceled.");
            return;
        }
        auto self = weak.lock();
        if (!group || !self) return;
        self->selection_.selectedGroupId = group->groupId;
        self->openConversationWithUser(std::nullopt, group, std::nullopt, kNoAttributes);
    });
}

void ChatConversationsVC::cancelAction() {
    platform::logFormat("Dismissing Conversations View.");
    // Copied out so that the completion doesn't reach back into the list, which may be destroyed
    // once it is dismissed. The callback is optional and is checked before the call.
    auto callback = dismissModalCallback;
    dismiss(true, [callback] {
        if (callback) callback();
    });
}

}  // namespace tandivo::chat
