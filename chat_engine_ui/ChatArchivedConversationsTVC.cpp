/*
 * Feeds a table straight from the handler's archived list, keeping no copy of it here. Loading
 * builds the table, joins the handler, then makes the cell configurator, which needs the handler
 * already set. Archived events only reload the table, which then asks again for its row count and
 * cells. A tap goes through selection_: it stores the choice, marks the row read and performs the
 * segue, whose preparation configures the conversation screen.
 */
#include "chat_engine_ui/ChatArchivedConversationsTVC.h"

#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/CellConfigurator.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatPlaceholderCell.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/main_queue_work.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

using platform::ui::IndexPath;

// Removes the two observations from the handler, when it still lives.
void endObservations(const std::weak_ptr<ChatConversationsHandler>& handler, uint64_t added, uint64_t deleted) {
    auto held = handler.lock();
    if (!held) return;
    // A handle of 0 means no observation, the value both handles have before subscribing and after
    // removal.
    if (added != 0) held->removeObserverWithHandle(added);
    if (deleted != 0) held->removeObserverWithHandle(deleted);
}

}  // namespace

// device_ is set in viewDidLoad, so a screen that never loaded has nothing to undo and returns
// here. The work captures copies of the weak handler and the handles instead of this, because the
// screen is being destroyed and must not be touched when the work runs.
ChatArchivedConversationsTVC::~ChatArchivedConversationsTVC() {
    auto device = device_.lock();
    if (!device) return;
    platform::onMainQueueOf(*device, [handler = handler_, added = added_handle_, deleted = deleted_handle_] {
        endObservations(handler, added, deleted);
    });
}

void ChatArchivedConversationsTVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("archivedTable");
    setView(tableView_);
}

void ChatArchivedConversationsTVC::viewDidLoad() {
    device_ = platform::Device::current().shared_from_this();
    const auto weak = std::static_pointer_cast<ChatArchivedConversationsTVC>(shared_from_this());
    setTitle(ChatLocal::translate("ArchivedConversationsTitle"));
    tableView_->setEstimatedRowHeight(ChatConversationsVC::kRowHeight);
    tableView_->setRowHeight(platform::ui::TableView::kAutomaticDimension);
    tableView_->registerCell<ChatPlaceholderCell>(ChatPlaceholderCell::kReuseIdentifier);
    CellConfigurator::registerCells(*tableView_);
    // The screen owns the table, so the table gets weak references; strong ones would make a cycle
    // that keeps both alive.
    tableView_->setDataSource(std::weak_ptr<ChatArchivedConversationsTVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatArchivedConversationsTVC>(weak));
    if (!isModal) navigationItem().setLeftItems({});
    // Must come before the configurator is made: the lambda below copies handler_ as it is at that
    // moment, and a copy taken earlier would stay empty.
    initConversationsHandler();
    const auto manager = ChatManager::getInstance();
    const std::weak_ptr<ChatConversationsHandler> weakHandler = handler_;
    cellConfigurator_ = std::make_shared<CellConfigurator>(
        tableView_, manager ? manager->imageCache : nullptr, [weakHandler]() -> const std::vector<ChatConversation>* {
            // The returned pointer leads into the handler's own list and does not keep the handler
            // alive, so it is for immediate use only.
            auto held = weakHandler.lock();
            return held ? &held->archivedConversations() : nullptr;
        });
    tableView_->reloadData();
}

void ChatArchivedConversationsTVC::initConversationsHandler() {
    const auto manager = ChatManager::getInstance();
    // With nobody signed in handler_ stays empty, and the table shows its placeholder row.
    if (!manager || !manager->loggedUser) return;
    auto handler = manager->getAndStartConversationsHandler();
    subscribe(handler);
    handler_ = handler;
}

void ChatArchivedConversationsTVC::subscribe(const std::shared_ptr<ChatConversationsHandler>& handler) {
    // added_handle_ doubles as the subscribed mark. A second registration would overwrite both
    // handles, and the first pair could no longer be removed.
    if (added_handle_ != 0) {
        platform::systemLog("Subscribe(): just subscribed to conversations handler. Do nothing.");
        return;
    }
    const std::weak_ptr<ChatArchivedConversationsTVC> weak =
        std::static_pointer_cast<ChatArchivedConversationsTVC>(shared_from_this());
    // The whole table is reloaded, since the row count alone does not tell what changed: an empty
    // list and a list of one both give one row, first the placeholder, then a conversation.
    const auto reload = [weak](const ChatConversation&) {
        if (auto self = weak.lock()) self->tableView_->reloadData();
    };
    added_handle_ = handler->observeEvent(ChatConversationsHandler::kEventArchivedAdded, reload);
    deleted_handle_ = handler->observeEvent(ChatConversationsHandler::kEventArchivedRemoved, reload);
}

void ChatArchivedConversationsTVC::removeSubscribers() {
    endObservations(handler_, added_handle_, deleted_handle_);
    // Zeroing the handles makes a later removal, such as the destructor's, do nothing and lets
    // subscribe() register again.
    added_handle_ = deleted_handle_ = 0;
}

void ChatArchivedConversationsTVC::viewWillDisappear(bool) {
    // A screen that is merely covered keeps its observations, so the list goes on following the
    // handler underneath.
    if (leavesParent()) removeSubscribers();
}

const ChatConversation* ChatArchivedConversationsTVC::conversationAt(IndexPath indexPath) const {
    auto handler = handler_.lock();
    // Also catches the placeholder: in an empty list row 0 is not below size 0, so the answer is
    // nullptr. Callers take nullptr to mean that no conversation stands behind the row. A pointer
    // that is returned holds only until the list changes.
    if (!handler || indexPath.row < 0 || indexPath.row >= static_cast<int>(handler->archivedConversations().size())) {
        return nullptr;
    }
    return &handler->archivedConversations()[static_cast<size_t>(indexPath.row)];
}

int ChatArchivedConversationsTVC::numberOfRows(platform::ui::TableView&, int) {
    auto handler = handler_.lock();
    // A missing handler and an empty list both give one row, which cellForRow fills with the
    // placeholder.
    return handler && !handler->archivedConversations().empty() ? static_cast<int>(handler->archivedConversations().size())
                                                                 : 1;
}

std::optional<double> ChatArchivedConversationsTVC::heightForRow(platform::ui::TableView&, IndexPath) {
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> ChatArchivedConversationsTVC::cellForRow(platform::ui::TableView& table,
                                                                                     IndexPath indexPath) {
    const ChatConversation* conversation = conversationAt(indexPath);
    if (!conversation) {
        auto placeholder = table.dequeue<ChatPlaceholderCell>(ChatPlaceholderCell::kReuseIdentifier);
        placeholder->messageLabel->setText(ChatLocal::translate("NoConversationsYet"));
        return placeholder;
    }
    return cellConfigurator_->configureConversationCell(*conversation, indexPath);
}

void ChatArchivedConversationsTVC::didSelectRow(platform::ui::TableView& table, IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    const ChatConversation* conversation = conversationAt(indexPath);
    auto handler = handler_.lock();
    if (!conversation || !handler) return;
    // The choice is copied out before openRow, which updates the handler's list and could leave
    // the pointer stale. openRow itself takes the conversation by value for its own work, and the
    // segue runs only when it answers true.
    selection_.select(*conversation);
    if (ChatConversationSelection::openRow(*conversation, *handler, table, indexPath)) performSegue(ChatConversationsVC::kSegueChat);
}

std::vector<platform::ui::TableViewRowAction> ChatArchivedConversationsTVC::editActionsForRow(platform::ui::TableView&,
                                                                                             IndexPath indexPath) {
    // The placeholder row offers no swipe action.
    if (indexPath.section != 0 || !conversationAt(indexPath)) return {};
    return {{.style = platform::ui::TableViewRowAction::Style::Normal,
             .title = ChatLocal::translate("UnarchiveConversationAction"),
             .handler = [](const platform::ui::TableViewRowAction&, IndexPath) { platform::systemLog("Unarchiving..."); },
             .color = ChatConversationsVC::kArchiveActionColor}};
}

void ChatArchivedConversationsTVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier != ChatConversationsVC::kSegueChat) return;
    if (auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(segue.destination)) selection_.prepare(*screen);
}

}  // namespace tandivo::chat
