/*
 * Runs the list screen that shows pending invitations in one table section and private
 * conversations in the other. The table reads its rows straight from invitations_ and
 * conversations_, so a change to either vector has to be matched by a table reload or by row
 * updates. A full reload is requested through reload_ and done later by reloadNow; a single
 * conversation's change goes through conversationChanged, which edits the sorted vector in place.
 * Both paths order rows with listedBefore and the places kept in rowOrder_. Observers live only
 * between viewWillAppear and viewWillDisappear, and the reload on appearing picks up whatever
 * changed in between.
 */
#include "messaging_ui/MyChatsViewController.h"

#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversation_Details.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyChatCreatorViewController.h"
#include "messaging_ui/MyChatInvitationTableViewCell.h"
#include "messaging_ui/MyChatsTableViewCell.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/MainQueueHop.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MySystem.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

using platform::localizedString;

// Relies on shared_from_this, so it works only once a shared_ptr owns the screen and cannot be
// called from a constructor.
std::weak_ptr<MyChatsViewController> MyChatsViewController::weakSelf() {
    return std::static_pointer_cast<MyChatsViewController>(shared_from_this());
}

void MyChatsViewController::viewDidLoad() {
    // The button actions hold the screen weakly: the screen owns the header and the header its
    // buttons, so a strong capture would be a cycle that keeps them all alive.
    const auto weak = weakSelf();
    header_ = std::make_shared<TabHeader>(localizedString("strloc_tabbar_chats"));
    header_->buttonLeft()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_LateralMenu();
    });
    header_->rightButton("createThreadButton", localizedString("strlocChat_CreateGroup"))
        ->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
            if (auto self = weak.lock()) self->onClick_CreateThread();
        });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // The identifiers and cell types registered here must match those cellForRow dequeues.
    tableView_->registerCell<MyChatsTableViewCell>(kCellThreadIdentifier);
    tableView_->registerCell<MyChatInvitationTableViewCell>(kCellInvitationIdentifier);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
    ScreenHeader::hideNavigationBar(*this);
    // Comes after header_ is made, because it works on the header's button and badge.
    refreshLateralMenu();
}

void MyChatsViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    // Observing starts before the reload is requested, so a change arriving between the two is not
    // missed.
    addObservers();
    refreshLateralMenu();
    tableView_->setUserInteractionEnabled(true);
    reloadData();
}

void MyChatsViewController::viewWillDisappear(bool) { removeObservers(); }

void MyChatsViewController::viewDidLayoutSubviews() {
    // The header is placed first, and the rectangle that call returns becomes the table's frame.
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyChatsViewController::onClick_LateralMenu() { MyLateralMenuViewController::instance()->openMenu(); }

void MyChatsViewController::onClick_CreateThread() {
    pushHidingTabBar(ViewController::create<MyChatCreatorViewController>());
}

void MyChatsViewController::openConversation(const MyTD_Conversation& conversation) {
    // Only the id is handed over, not this list's copy of the conversation.
    pushHidingTabBar(ViewController::create<MyConversationChatViewController>(conversation.details.conversationId));
}

// Without a navigation controller nothing is pushed and the new screen is dropped. The hiding flag
// is set before the push, since the push is what reads it; viewWillAppear shows the tab bar again
// on the way back.
void MyChatsViewController::pushHidingTabBar(std::shared_ptr<platform::ui::ViewController> screen) {
    auto navigation = navigationController();
    if (!navigation) return;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->push(std::move(screen), true);
}

// The lists are not yet fresh when this returns, because reloadNow runs later. The request holds
// the screen weakly, so one still waiting when the screen is gone does nothing.
void MyChatsViewController::reloadData() {
    platform::assertMainQueue("MyChatsViewController::reloadData");
    reload_.request([weak = weakSelf()] {
        if (auto self = weak.lock()) self->reloadNow();
    });
}

// Replaces both vectors and then reloads the table in the same run on the main queue, so the table
// is not asked for rows of a half-changed state. A manager that is absent gives an empty list, not
// the old rows.
void MyChatsViewController::reloadNow() {
    auto& data = MyTandivo::dataManager();
    auto conversations = data.conversationsManager();
    conversations_ = conversations ? conversations->getAllPrivateConversations() : std::vector<MyTD_Conversation>{};
    rowOrder_.clear();
    for (const MyTD_Conversation& conversation : conversations_) {
        // The size before insertion is the next free place, so the store's order is numbered 0, 1,
        // 2 before sorting loses it. A repeated id keeps its first place.
        rowOrder_.emplace(conversation.details.conversationId, rowOrder_.size());
    }
    // Stable: conversations whose last messages share a time keep the store's order.
    std::stable_sort(conversations_.begin(), conversations_.end(),
                     [this](const MyTD_Conversation& a, const MyTD_Conversation& b) { return listedBefore(a, b); });
    auto invitations = data.invitationsManager();
    invitations_ = invitations ? invitations->getAllPendingInvitations() : std::vector<MyTD_Invitation>{};
    tableView_->reloadData();
}

// Must stay a strict ordering, as std::stable_sort and std::upper_bound require: two conversations
// with the same time and the same place go before each other in neither direction.
bool MyChatsViewController::listedBefore(const MyTD_Conversation& a, const MyTD_Conversation& b) const {
    if (a.last_message.timestamp_creation != b.last_message.timestamp_creation) {
        return a.last_message.timestamp_creation > b.last_message.timestamp_creation;
    }
    const auto order = [this](const MyTD_Conversation& conversation) {
        const auto found = rowOrder_.find(conversation.details.conversationId);
        // An id with no recorded place sorts after the recorded ones of the same time.
        return found == rowOrder_.end() ? rowOrder_.size() : found->second;
    };
    return order(a) < order(b);
}

void MyChatsViewController::conversationChanged(const std::string& conversationId) {
    platform::assertMainQueue("MyChatsViewController::conversationChanged");
    // A reload on its way reads every conversation anyway.
    if (conversationId.empty() || reload_.pending()) return;
    const auto manager = MyTandivo::dataManager().conversationsManager();
    if (!manager) return;
    // An empty result means the store no longer gives this conversation for the list. If it is not
    // listed either, there is nothing to change.
    std::optional<MyTD_Conversation> now = manager->getPrivateConversation(conversationId);
    const auto listed = std::find_if(conversations_.begin(), conversations_.end(), [&](const MyTD_Conversation& shown) {
        return shown.details.conversationId == conversationId;
    });
    if (listed == conversations_.end() && !now) return;
    const auto before = [this](const MyTD_Conversation& a, const MyTD_Conversation& b) { return listedBefore(a, b); };
    // Each path from here must reach endUpdates, which is why the early return for a removed row
    // calls it itself.
    tableView_->beginUpdates();
    if (listed != conversations_.end()) {
        // Taken before the vector changes: the deleted row is counted in the old list, while the
        // inserted one further down is counted in the new list.
        const int from = static_cast<int>(listed - conversations_.begin());
        tableView_->deleteRows({{Conversations, from}}, platform::ui::RowAnimation::None);
        if (!now) {
            conversations_.erase(listed);
            tableView_->endUpdates();
            return;
        }
        // Only the rows between its old place and its new one move: the list is in order but for it.
        *listed = std::move(*now);
        auto row = listed;
        // Looks first among the rows above. With times 50, 40, 30, if the last becomes 60 the
        // search stops at index 0, the rotation gives 60, 50, 40, and the table deletes row 2 and
        // inserts row 0.
        if (const auto earlier = std::upper_bound(conversations_.begin(), listed, *listed, before); earlier != listed) {
            std::rotate(earlier, listed, listed + 1);
            row = earlier;
        } else {
            // Otherwise it stays or moves down. With 50, 40, 30, if the first becomes 35, later
            // points at the 30, the rotation gives 40, 35, 30 and the row is 1. If the place is
            // unchanged, later is listed + 1 and the rotation does nothing, but the delete and
            // insert still make the table fetch the cell again.
            const auto later = std::upper_bound(listed + 1, conversations_.end(), *listed, before);
            std::rotate(listed, listed + 1, later);
            row = later - 1;
        }
        tableView_->insertRows({{Conversations, static_cast<int>(row - conversations_.begin())}},
                               platform::ui::RowAnimation::None);
    } else {
        // A new id takes the place after those known, so with three recorded it gets 3. emplace
        // leaves an existing entry alone, so a conversation that was removed and comes back before
        // the next reload keeps its old place.
        rowOrder_.emplace(conversationId, rowOrder_.size());
        const auto place = std::upper_bound(conversations_.begin(), conversations_.end(), *now, before);
        // The index is worked out before the insertion, which may reallocate the vector and
        // invalidate the iterator.
        const int row = static_cast<int>(place - conversations_.begin());
        conversations_.insert(place, std::move(*now));
        tableView_->insertRows({{Conversations, row}}, platform::ui::RowAnimation::None);
    }
    tableView_->endUpdates();
}

void MyChatsViewController::refreshLateralMenu() {
    platform::assertMainQueue("MyChatsViewController::refreshLateralMenu");
    if (!MySystem::withLateralMenu()) {
        header_->buttonLeft()->setHidden(true);
        header_->badgeLateralMenu()->setHidden(true);
        return;
    }
    auto counters = MyTandivo::dataManager().unreadMessageManager();
    header_->buttonLeft()->setHidden(false);
    // Without a counter manager the dot stays hidden, as it does for a total of 0.
    header_->badgeLateralMenu()->setHidden(!counters || counters->getTotalBadge() <= 0);
}

void MyChatsViewController::addObservers() {
    // Drops earlier subscriptions first, so appearing twice in a row does not leave two sets
    // answering the same event.
    removeObservers();
    const auto weak = weakSelf();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const auto changed = [weak](const platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        self->reloadData();
        self->refreshLateralMenu();
    };
    observerMessageChatChanges_ =
        center.addObserver(MyTD_EVENT_UNREAD_MESSAGE_UPDATED, main, [weak](const platform::Notification& note) {
            auto self = weak.lock();
            if (!self) return;
            // Only a conversation's own change can change the list: a post's leaves it as it is.
            const auto id = note.userInfo->find(MyTD_EVENT_USERINFO_CONVERSATION_ID);
            // The type is checked because get<std::string> throws on a value that is not a string.
            // The menu dot is refreshed even when no usable id came, since the total can change
            // without any row changing.
            if (id != note.userInfo->end() && id->is_string()) self->conversationChanged(id->get<std::string>());
            self->refreshLateralMenu();
        });
    // A new or answered invitation changes the list while it shows, without any unread count moving.
    observerInvitationAdded_ = center.addObserver(MyTD_EVENT_INVITATION_ADDED, main, changed);
    observerInvitationChanges_ = center.addObserver(MyTD_EVENT_INVITATION_UPDATED, main, changed);
}

void MyChatsViewController::removeObservers() {
    observerMessageChatChanges_.reset();
    observerInvitationChanges_.reset();
    observerInvitationAdded_.reset();
}

int MyChatsViewController::numberOfRows(platform::ui::TableView&, int section) {
    return static_cast<int>(section == Invitations ? invitations_.size() : conversations_.size());
}

std::optional<std::string> MyChatsViewController::titleForHeader(platform::ui::TableView&, int section) {
    if (section == Invitations && !invitations_.empty()) return localizedString("strlocChat_Invitation_Title");
    return "";
}

std::shared_ptr<platform::ui::TableViewCell> MyChatsViewController::cellForRow(platform::ui::TableView& table,
                                                                               platform::ui::IndexPath indexPath) {
    // at() throws for a row outside the vector, so the counts given by numberOfRows must still
    // match the vectors when the table asks for cells.
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == Invitations) {
        auto cell = table.dequeue<MyChatInvitationTableViewCell>(kCellInvitationIdentifier);
        cell->setInvitation(invitations_.at(row));
        return cell;
    }
    auto cell = table.dequeue<MyChatsTableViewCell>(kCellThreadIdentifier);
    cell->setConversation(conversations_.at(row));
    return cell;
}

void MyChatsViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // Tested before the cast, which would turn a negative row into a huge index.
    if (indexPath.row < 0) return;
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == Invitations) {
        if (row >= invitations_.size()) return;
        // A copy, so a reload that replaces invitations_ leaves the selection intact.
        invSelected_ = invitations_[row];
        openInvitationOptions();
    } else if (row < conversations_.size()) {
        openConversation(conversations_[row]);
    }
}

void MyChatsViewController::openInvitationOptions() {
    auto navigation = navigationController();
    if (!navigation || !invSelected_) return;
    // Copied again into both actions, so the answer goes to the invitation the sheet was opened
    // for even if invSelected_ changes while it is up.
    const MyTD_Invitation invitation = *invSelected_;
    const auto weak = weakSelf();
    // The answer may come on any queue; the lists are read again on the main queue whatever it says.
    const auto reloadAfter = [weak, hop = MainQueueHop()](const std::optional<platform::Error>&) {
        hop([weak] {
            if (auto self = weak.lock()) self->reloadData();
        });
    };
    auto sheet = ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocChat_Invitation_Reject"), platform::ui::AlertAction::Style::Cancel,
                      [invitation, reloadAfter] {
                          // The manager is looked up when the action runs, not when the sheet
                          // opens; if there is none by then, no answer is sent and no reload
                          // follows.
                          if (auto invitations = MyTandivo::dataManager().invitationsManager()) {
                              invitations->rejectInvitation(invitation, reloadAfter);
                          }
                      }});
    sheet->addAction({localizedString("strlocChat_Invitation_Accept"), platform::ui::AlertAction::Style::Default,
                      [invitation, reloadAfter] {
                          if (auto invitations = MyTandivo::dataManager().invitationsManager()) {
                              invitations->acceptInvitation(invitation, reloadAfter);
                          }
                      }});
    // An action sheet shown as a popover, as on an iPad, needs a view to point at.
    sheet->popoverAnchor().setSourceView(header_->rightButton("createThreadButton", ""));
    navigation->present(sheet, true);
    sheet->view()->setTintColor(platform::ui::Color::systemBlue());
}

}  // namespace tandivo
