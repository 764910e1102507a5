/*
 * Two inputs drive this contact picker, the synchroniser's state and the text in the search bar,
 * and both lead to search(). A result comes back on the main queue, replaces users_ and reloads
 * the table, which counts its rows from that vector. While synchronizing_ is set the table has a
 * single row and taps on it pick nothing. A pick and a cancel both go through finish(), which
 * detaches from the synchroniser and the timer before it dismisses. Closures given to buttons,
 * timers and searches hold the picker weakly, so a late one finds it gone and does nothing.
 */
#include "chat_engine_ui/ChatSelectUserLocalVC.h"

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatSynchDelegate.h"
#include "chat_engine/ChatValues.h"
#include "chat_engine_ui/ChatUserCell.h"
#include "chat_engine_ui/ChatUserCellConfigurator.h"
#include "platform/foundation/format.h"
#include "platform/runtime/device.h"
#include "platform/runtime/main_queue_work.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/timer.h"

namespace tandivo::chat {
namespace {

// The synchroniser holds its subscribers strongly: this stands in for the picker and holds it weakly.
class WeakSynchSubscriber : public ChatSynchDelegate {
public:
    explicit WeakSynchSubscriber(std::weak_ptr<ChatSelectUserLocalVC> picker) : picker_(std::move(picker)) {}
    void synchStart() override {
        // The locked pointer keeps the picker alive for the length of the call; once the picker is
        // gone the lock fails and the notice is dropped.
        if (auto shown = picker_.lock()) shown->synchStart();
    }
    void synchEnd() override {
        if (auto shown = picker_.lock()) shown->synchEnd();
    }

private:
    std::weak_ptr<ChatSelectUserLocalVC> picker_;
};

// Leaves the synchroniser's subscribers, when both are there.
void leave(const std::shared_ptr<ChatContactsSynchronizer>& contacts, const std::shared_ptr<ChatSynchDelegate>& subscriber) {
    if (contacts && subscriber) contacts->removeSynchSubscriber(subscriber);
}

}  // namespace

// Covers a picker that goes without disposeResources() having run: that call clears subscriber_,
// so one still set here is still subscribed. The closure copies the two shared pointers and not
// this, because the picker may be gone by the time it runs. Without a loaded view device_ is empty
// and there is nothing to undo.
ChatSelectUserLocalVC::~ChatSelectUserLocalVC() {
    auto device = device_.lock();
    if (!device || !subscriber_) return;
    platform::onMainQueueOf(*device, [contacts = contacts_, subscriber = subscriber_] { leave(contacts, subscriber); });
}

// Needs a shared_ptr that already owns the picker, so it cannot be used in the constructor or the
// destructor.
std::weak_ptr<ChatSelectUserLocalVC> ChatSelectUserLocalVC::weakSelf() {
    return std::static_pointer_cast<ChatSelectUserLocalVC>(shared_from_this());
}

void ChatSelectUserLocalVC::loadView() {
    ViewController::loadView();
    searchBar_ = std::make_shared<platform::ui::SearchBar>();
    searchBar_->setIdentifier("contactSearchBar");
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("contactsTable");
    view()->addSubview(searchBar_);
    view()->addSubview(tableView_);
}

void ChatSelectUserLocalVC::viewDidLoad() {
    // Kept for the destructor, which reaches the main queue through this device and not through
    // Device::current().
    device_ = platform::Device::current().shared_from_this();
    const auto weak = weakSelf();
    users_.reset();
    setTitle(ChatLocal::translate(group ? "Add member" : "NewMessage"));
    platform::ui::BarButtonItem cancel;
    cancel.title = ChatLocal::translate("cancel");
    cancel.identifier = "cancelButton";
    cancel.action = [weak] {
        if (auto self = weak.lock()) self->CancelAction();
    };
    navigationItem().setLeftItem(cancel);
    searchBar_->setDelegate(std::weak_ptr<ChatSelectUserLocalVC>(weak));
    ChatUserCellConfigurator::registerCells(*tableView_);
    tableView_->setDataSource(std::weak_ptr<ChatSelectUserLocalVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatSelectUserLocalVC>(weak));
    const auto manager = ChatManager::getInstance();
    // Without a manager contacts_ is null: the picker then counts as not synchronising and
    // searches the store straight away.
    contacts_ = manager ? manager->contactsSynchronizer : nullptr;
    // Has to be set before the table asks for its first cell, since cellForRow goes straight
    // through this pointer.
    cellConfigurator_ = std::make_shared<ChatUserCellConfigurator>(weak.lock());
    setupSynchronizing();
    if (contacts_) {
        subscriber_ = std::make_shared<WeakSynchSubscriber>(weak);
        contacts_->addSynchSubscriber(subscriber_);
    }
}

void ChatSelectUserLocalVC::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double searchHeight = platform::ui::SearchBar::kHeight;
    searchBar_->setFrame({0, 0, bounds.width(), searchHeight});
    // In a view lower than the search bar the difference is negative, and the table gets height 0
    // instead.
    tableView_->setFrame({0, searchHeight, bounds.width(), std::max(0.0, bounds.height() - searchHeight)});
}

void ChatSelectUserLocalVC::viewWillDisappear(bool) {
    // Also when the host dismisses the picker: nothing calls it once it has gone.
    if (leavesParent()) disposeResources();
}

// Reads the state from the synchroniser itself, not from which notice arrived, so loading,
// synchStart and synchEnd can share it. While synchronising it returns before the search; older
// results stay in users_, hidden behind the waiting row.
void ChatSelectUserLocalVC::setupSynchronizing() {
    synchronizing_ = contacts_ && contacts_->synchronizing();
    searchBar_->setUserInteractionEnabled(!synchronizing_);
    if (synchronizing_) return;
    searchBar_->becomeFirstResponder();
    search();
}

void ChatSelectUserLocalVC::synchStart() {
    setupSynchronizing();
    // The row count changes with the state, for example from 12 contacts to the 1 waiting row, so
    // the table has to count again.
    tableView_->reloadData();
}

void ChatSelectUserLocalVC::synchEnd() {
    setupSynchronizing();
    // Brings back the earlier results, if there are any, in place of the waiting row. The search
    // just started reloads the table again when its own result reaches the main queue.
    tableView_->reloadData();
}

// ---- search ----

void ChatSelectUserLocalVC::textDidChange(platform::ui::SearchBar&, const std::string&) {
    if (searchTimer_) searchTimer_->invalidate();
    const auto weak = weakSelf();
    // On the next turn, with the text the bar holds then: a quicker keystroke replaces it.
    searchTimer_ = platform::ui::Timer::schedule(0, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->userPaused();
    });
}

// Clears the fired timer first, so searchTimer_ is set only while a search is still due. If
// synchronising has begun since the keystroke the search runs all the same, and its result waits
// behind the waiting row.
void ChatSelectUserLocalVC::userPaused() {
    if (searchTimer_) searchTimer_->invalidate();
    searchTimer_.reset();
    search();
}

void ChatSelectUserLocalVC::search() {
    textToSearch_ = trimmedText(searchBar_->text());
    ++searches_;
    const auto weak = weakSelf();
    ChatContactsDB::getSharedInstance().searchContactsByFullnameSynchronized(textToSearch_, [weak](std::vector<ChatUser> found) {
        // The second hop puts the change to users_ and the table on the main queue, wherever the
        // store calls back. The closure is mutable so that the vector can be moved out of it; from
        // a const closure std::move would copy it.
        platform::Device::current().mainQueue().async([weak, found = std::move(found)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            self->users_ = std::move(found);
            self->tableView_->reloadData();
        });
    });
}

void ChatSelectUserLocalVC::willBeginDragging(platform::ui::ScrollView&) { view()->endEditing(); }

// ---- rows ----

int ChatSelectUserLocalVC::numberOfRows(platform::ui::TableView&, int) {
    // The waiting row comes before any stored result: with 12 users still held, the answer is 1.
    // Before the first result users_ is unset and counts as 0 rows, the same as a search that
    // found nobody.
    if (synchronizing_) return 1;
    return users_ ? static_cast<int>(users_->size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> ChatSelectUserLocalVC::cellForRow(platform::ui::TableView&,
                                                                              platform::ui::IndexPath indexPath) {
    return cellConfigurator_->configureCellAtIndexPath(indexPath);
}

std::optional<double> ChatSelectUserLocalVC::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return ChatUserCell::kHeight;
}

void ChatSelectUserLocalVC::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // The waiting row has index 0, so without the synchronizing_ test a tap on it could pick the
    // first contact of an older result.
    if (synchronizing_ || !users_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(users_->size())) return;
    const ChatUser user = (*users_)[static_cast<size_t>(indexPath.row)];
    if (!group) {
        selectUser(user);
        return;
    }
    // A tap on a member opens no alert and leaves the picker as it was. A contact without an id is
    // looked up as the empty string.
    if (!group->isMember(user.userId.value_or(""))) addUserToGroup(user);
}

// ---- closing ----

void ChatSelectUserLocalVC::addUserToGroup(const ChatUser& user) {
    const std::string title =
        platform::format(ChatLocal::translate("Add user to group"), {user.fullname(), group ? group->name.value_or("") : ""});
    auto alert = platform::ui::ViewController::create<platform::ui::AlertController>(
        title, "", platform::ui::AlertController::Style::Alert);
    const auto weak = weakSelf();
    // The contact is copied into the action, because the tap comes after this method has returned
    // and users_ may hold another result by then.
    alert->addAction({ChatLocal::translate("Add"), platform::ui::AlertAction::Style::Default, [weak, user] {
                          if (auto self = weak.lock()) self->selectUser(user);
                      }});
    // There is no handler here: the picker stays up and another contact can be chosen.
    alert->addAction({ChatLocal::translate("Cancel"), platform::ui::AlertAction::Style::Default, {}});
    present(alert, true);
}

void ChatSelectUserLocalVC::selectUser(const ChatUser& user) { finish(user, false); }

void ChatSelectUserLocalVC::CancelAction() { finish(std::nullopt, true); }

// The callback gets either a contact with false or nothing with true. Cleaning up comes first, so
// that no notice or pending timer works on the picker while it closes.
void ChatSelectUserLocalVC::finish(const std::optional<ChatUser>& picked, bool canceled) {
    disposeResources();
    view()->endEditing();
    if (!completionCallback) return;
    // The closure owns its copy of the callback and does not need the picker to be alive when the
    // dismissal ends.
    auto callback = completionCallback;
    dismiss(true, [callback, picked, canceled] { callback(picked, canceled); });
}

// May run twice, as when finish() is followed by viewWillDisappear: leave() skips an empty
// subscriber and the timer is tested first. Clearing subscriber_ also tells the destructor that
// nothing is left to undo.
void ChatSelectUserLocalVC::disposeResources() {
    leave(contacts_, subscriber_);
    subscriber_.reset();
    if (searchTimer_) searchTimer_->invalidate();
    searchTimer_.reset();
}

}  // namespace tandivo::chat
