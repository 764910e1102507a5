/*
 * Gathers members for a new group and creates it. One table serves two lists: members_, and the
 * search results in users_ while there are any, with showsResults deciding between them. Typing
 * leads through a timer to a contact search, whose answer fills users_; picking a result adds it
 * to members_ and returns to the member list. Creation runs from createGroupAction through
 * created, which may upload a photo, to close. Replies of the engine and the contact store hop to
 * the main queue and hold the screen weakly, so one that comes after the screen is gone is
 * dropped.
 */
#include "chat_engine_ui/ChatSelectGroupMembersLocal.h"

#include <any>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatValues.h"
#include "chat_engine_ui/ChatUserCell.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace tandivo::chat {
namespace {

// Centred between the back button and the two buttons on the right, a phone's bar leaves the title about
// this width: the title wraps onto a second line there, a little smaller than the bar's own, rather than
// being cut.
constexpr double kTitleWidth = 80;
constexpr double kTitleSize = 15;

}  // namespace

// Needs the screen to be owned by a shared_ptr already, so it cannot be used during construction.
std::weak_ptr<ChatSelectGroupMembersLocal> ChatSelectGroupMembersLocal::weakSelf() {
    return std::static_pointer_cast<ChatSelectGroupMembersLocal>(shared_from_this());
}

void ChatSelectGroupMembersLocal::loadView() {
    ViewController::loadView();
    searchBar_ = std::make_shared<platform::ui::SearchBar>();
    searchBar_->setIdentifier("memberSearchBar");
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("membersTable");
    view()->addSubview(searchBar_);
    view()->addSubview(tableView_);
}

void ChatSelectGroupMembersLocal::viewDidLoad() {
    const auto weak = weakSelf();
    setTitle(ChatLocal::translate("add members"));
    auto titleLabel = std::make_shared<platform::ui::Label>(title());
    titleLabel->setIdentifier("membersTitle");
    titleLabel->setFont(platform::ui::Font::boldSystem(kTitleSize));
    titleLabel->setAlignment(platform::ui::TextAlignment::Center);
    titleLabel->setNumberOfLines(2);
    // Measured at the fixed width, so the frame is as high as the title's one or two lines need.
    const double titleHeight = titleLabel->sizeThatFits({kTitleWidth, 0}).height;
    titleLabel->setFrame({0, 0, kTitleWidth, titleHeight});
    navigationItem().setTitleView(titleLabel);
    users_.reset();
    searchBar_->setDelegate(std::weak_ptr<ChatSelectGroupMembersLocal>(weak));
    searchBar_->setPlaceholder(ChatLocal::translate("contact name"));
    // Two kinds of the same cell are registered: the plain one for search results and the one with
    // a remove button for members.
    tableView_->registerCell<ChatUserCell>(ChatUserCell::kReuseIdentifier);
    tableView_->registerCell(ChatUserCell::kMemberReuseIdentifier, [weak] {
        auto cell = std::make_shared<ChatUserCell>(true);
        // Wired once per cell; the button tells which member through its value slot.
        const std::weak_ptr<platform::ui::Button> button = cell->removeButton;
        // The button keeps this action, so the action holds the button weakly; a strong pointer
        // would make the button own itself.
        cell->removeButton->addAction(platform::ui::ControlEvent::TouchUpInside, [weak, button] {
            auto self = weak.lock();
            auto pressed = button.lock();
            if (self && pressed) self->removeButtonPressed(*pressed);
        });
        return cell;
    });
    tableView_->setDataSource(std::weak_ptr<ChatSelectGroupMembersLocal>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatSelectGroupMembersLocal>(weak));
    // The screen starts on the member list, whose rows are not selectable; userPaused turns
    // selection on for results and dismissUsersMode turns it off again.
    tableView_->setAllowsSelection(false);
    platform::ui::BarButtonItem create;
    create.title = ChatLocal::translate("create");
    create.identifier = "createButton";
    create.action = [weak] {
        if (auto self = weak.lock()) self->createGroupAction();
    };
    platform::ui::BarButtonItem cancel;
    cancel.title = ChatLocal::translate("cancel");
    cancel.identifier = "cancelMembersButton";
    cancel.action = [weak] {
        if (auto self = weak.lock()) self->CancelAction();
    };
    // Create has to stay first, because enableCreateButton switches the front item.
    navigationItem().setRightItems({create, cancel});
    searchBar_->becomeFirstResponder();
    // Runs after the items are set, as it edits them; with no members yet it turns create off.
    enableCreateButton();
}

void ChatSelectGroupMembersLocal::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double searchHeight = platform::ui::SearchBar::kHeight;
    searchBar_->setFrame({0, 0, bounds.width(), searchHeight});
    // The table takes what is left under the search bar, and never a negative height when the view
    // is lower than the bar.
    tableView_->setFrame({0, searchHeight, bounds.width(), std::max(0.0, bounds.height() - searchHeight)});
}

// ---- search ----

void ChatSelectGroupMembersLocal::textDidChange(platform::ui::SearchBar&, const std::string& text) {
    // A new keystroke drops the search still waiting, so quick typing ends in one search for the
    // latest text.
    if (searchTimer_) searchTimer_->invalidate();
    searchTimer_.reset();
    // Text of blanks only counts as no search and brings the member list back at once.
    if (trimmedText(text).empty()) {
        dismissUsersMode();
        return;
    }
    const auto weak = weakSelf();
    // Even with a delay of 0 the search starts from the timer, not from inside the search bar's
    // own callback.
    searchTimer_ = platform::ui::Timer::schedule(0, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->userPaused();
    });
}

// Takes the text from the search bar rather than from the change that set the timer, so it
// searches for what stands there now.
void ChatSelectGroupMembersLocal::userPaused() {
    searchTimer_.reset();
    const auto weak = weakSelf();
    ChatContactsDB::getSharedInstance().searchContactsByFullnameSynchronized(trimmedText(searchBar_->text()), [weak](std::vector<ChatUser> found) {
        // users_ and the table belong to the main queue, so the answer is moved there before
        // either is touched.
        platform::Device::current().mainQueue().async([weak, found = std::move(found)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            const auto me = ChatManager::loggedUserId();
            const auto mine = std::find_if(found.begin(), found.end(), [&](const ChatUser& user) { return user.userId == me; });
            // The signed-in user is left out because createGroupAction adds them as the owner.
            if (mine != found.end()) found.erase(mine);
            // An empty answer sets users_ to an empty list; showsResults is then false and the
            // table goes on showing the members.
            self->users_ = std::move(found);
            self->tableView_->setAllowsSelection(true);
            self->tableView_->reloadData();
        });
    });
}

// Ends a search, both after a pick and when the text is cleared. members_ is left as it is.
void ChatSelectGroupMembersLocal::dismissUsersMode() {
    users_.reset();
    tableView_->reloadData();
    searchBar_->setText("");
    tableView_->setAllowsSelection(false);
}

// Scrolling the list puts the keyboard away.
void ChatSelectGroupMembersLocal::willBeginDragging(platform::ui::ScrollView&) { view()->endEditing(); }

// ---- rows ----

int ChatSelectGroupMembersLocal::numberOfRows(platform::ui::TableView&, int) {
    return showsResults() ? static_cast<int>(users_->size()) : static_cast<int>(members_.size());
}

std::optional<double> ChatSelectGroupMembersLocal::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return ChatUserCell::kHeight;
}

// Draws a result or a member, by the same showsResults test that numberOfRows uses; the two must
// agree, or a row would be looked up in the wrong list.
std::shared_ptr<platform::ui::TableViewCell> ChatSelectGroupMembersLocal::cellForRow(platform::ui::TableView& table,
                                                                                    platform::ui::IndexPath indexPath) {
    const auto row = static_cast<size_t>(indexPath.row);
    if (showsResults()) {
        auto cell = table.dequeue<ChatUserCell>(ChatUserCell::kReuseIdentifier);
        const ChatUser& user = (*users_)[row];
        cell->fullnameLabel->setText(user.fullname());
        cell->useridLabel->setText(user.userId.value_or(""));
        const bool chosen = userIsMember(user);
        // The three settings are written for chosen and unchosen rows alike, since a reused cell
        // still carries those of its previous user.
        cell->setAccessoryType(chosen ? platform::ui::AccessoryType::Checkmark : platform::ui::AccessoryType::None);
        cell->setSelectionStyle(chosen ? platform::ui::CellSelectionStyle::None : platform::ui::CellSelectionStyle::Default);
        cell->setUserInteractionEnabled(!chosen);
        return cell;
    }
    auto cell = table.dequeue<ChatUserCell>(ChatUserCell::kMemberReuseIdentifier);
    const ChatUser& member = members_.at(row);
    cell->setSelectionStyle(platform::ui::CellSelectionStyle::None);
    cell->removeButton->setTitle(ChatLocal::translate("remove"));
    // Set again on each use of the cell, so the button, wired once, names the member now shown in
    // its row.
    cell->removeButton->setValue(member.userId.value_or(""), kProperty);
    cell->fullnameLabel->setText(member.fullname());
    cell->useridLabel->setText(member.userId.value_or(""));
    return cell;
}

// Compares ids, not names: two contacts with the same full name can both be chosen.
bool ChatSelectGroupMembersLocal::userIsMember(const ChatUser& user) const {
    return std::any_of(members_.begin(), members_.end(), [&](const ChatUser& member) { return member.userId == user.userId; });
}

void ChatSelectGroupMembersLocal::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    // Selection may be on while members are shown, after a search that found nobody; such a tap
    // ends here.
    if (!showsResults() || indexPath.row < 0 || indexPath.row >= static_cast<int>(users_->size())) return;
    // A copy, because dismissUsersMode discards the list this user comes from.
    const ChatUser user = (*users_)[static_cast<size_t>(indexPath.row)];
    // Backs up the disabled row in cellForRow, so that a tap getting through still adds nobody
    // twice.
    if (userIsMember(user)) return;
    addGroupMember(user);
    dismissUsersMode();
}

// Does not look for duplicates itself; a caller checks userIsMember first.
void ChatSelectGroupMembersLocal::addGroupMember(const ChatUser& user) {
    members_.push_back(user);
    enableCreateButton();
    tableView_->reloadData();
}

// Finds the member by id rather than by row, as the rows below move up after each removal.
void ChatSelectGroupMembersLocal::removeButtonPressed(platform::ui::Button& sender) {
    // The pointer form of any_cast gives null when the slot holds no string; the search below then
    // matches nobody.
    const auto* id = std::any_cast<std::string>(&sender.value(kProperty));
    const auto found = std::find_if(members_.begin(), members_.end(),
                                    [&](const ChatUser& member) { return id && member.userId == *id; });
    if (found == members_.end()) {
        platform::systemLog("No member for the remove button.");
        return;
    }
    // Taken before the erase, which invalidates the iterator. Removing B from A, B, C gives row 1.
    const int row = static_cast<int>(found - members_.begin());
    // The list shrinks before the table is told, so numberOfRows already answers 2 of the former 3
    // when the row is deleted.
    members_.erase(found);
    tableView_->beginUpdates();
    tableView_->deleteRows({{0, row}}, platform::ui::RowAnimation::Fade);
    tableView_->endUpdates();
    enableCreateButton();
}

// Works on a copy of the bar's items, so the change takes effect only when they are set again.
// Called after each change of members_.
void ChatSelectGroupMembersLocal::enableCreateButton() {
    auto items = navigationItem().rightItems();
    if (items.empty()) return;
    items.front().enabled = !members_.empty();
    navigationItem().setRightItems(items);
}

// ---- creating ----

void ChatSelectGroupMembersLocal::createGroupAction() {
    const auto manager = ChatManager::getInstance();
    // Without a signed-in user there is no owner to name, so nothing is created or shown.
    if (!manager || !manager->loggedUser) return;
    const std::string me = manager->loggedUser->userId.value_or("");
    ChatGroup group(manager->newGroupId(), groupName);
    std::vector<std::string> ids;
    for (const auto& member : members_) ids.push_back(member.userId.value_or(""));
    // The owner is a member too and counts towards the limit below: with room for kMaxMembers, one
    // fewer can be chosen.
    ids.push_back(me);
    group.members = ChatGroup::membersArray2Dictionary(ids);
    group.owner = me;
    group.user = me;
    group.createdOn = platform::Device::current().nowMs();
    // Checked before the overlay and the request, so a group that is too large costs no call and
    // the choice stays as it was for the user to shorten.
    if (group.members.size() > ChatGroup::kMaxMembers) {
        alert(ChatLocal::translate("Group creation error"),
              platform::format(ChatLocal::translate("Group members limit"), {ChatGroup::kMaxMembers}));
        return;
    }
    showWaiting(ChatLocal::translate("Creating group"));
    const auto weak = weakSelf();
    manager->createGroup(group, [weak](const ChatGroup& made, const platform::OptionalError& error) {
        platform::Device::current().mainQueue().async([weak, made, error] {
            auto self = weak.lock();
            if (!self) return;
            if (error) {
                // The overlay goes before the alert comes, and the screen stays open for another
                // try.
                self->hideWaiting();
                platform::systemLog(platform::format("Group not created: %@", {error->text()}));
                self->alert(ChatLocal::translate("Group creation error"), ChatLocal::translate("Request refused"));
                return;
            }
            self->created(made);
        });
    });
}

// The group exists from here on, so whatever happens to the photo, the flow ends with close and
// reports success.
void ChatSelectGroupMembersLocal::created(const ChatGroup& group) {
    const auto manager = ChatManager::getInstance();
    // With no photo chosen there is nothing to wait for.
    if (!profileImage || !manager) {
        close(group);
        return;
    }
    const auto weak = weakSelf();
    // One shared image serves both cache entries, and the closures pass the pointer on instead of
    // copying the picture.
    const auto image = std::make_shared<const platform::media::Image>(*profileImage);
    const std::string groupId = group.groupId.value_or("");
    manager->uploadProfileImage(*profileImage, groupId, [weak, group, image, groupId](const std::optional<std::string>& address, const platform::OptionalError& error) {
        platform::Device::current().mainQueue().async([weak, group, image, groupId, address, error] {
            auto self = weak.lock();
            if (!self) return;
            auto cache = ChatManager::getInstance() ? ChatManager::getInstance()->imageCache : nullptr;
            if (error || !address) {
                // Nothing was stored: caching it would show this member a photo nobody else sees.
                platform::systemLog(platform::format("Group photo upload failed: %@", {error ? error->text() : std::string("no address")}));
            } else if (cache) {
                cache->addImageToCache(image, ChatDiskImageCache::urlAsKey(*address));
                // The same picture also goes in under the thumbnail's key, so looking up either
                // address finds it in the cache.
                if (auto thumb = ChatManager::profileThumbImageURLOf(groupId)) cache->addImageToCache(image, ChatDiskImageCache::urlAsKey(*thumb));
            }
            self->close(group);
        });
    }, {});
}

// The successful end: takes the overlay away, dismisses, then reports the group. Unlike the
// overlay, the completion is optional here, and the screen closes without one too.
void ChatSelectGroupMembersLocal::close(const ChatGroup& group) {
    hideWaiting();
    // Copied so that the report after the dismissal does not depend on this screen still being
    // alive.
    auto callback = completionCallback;
    dismiss(true, [callback, group] {
        if (callback) callback(group, false);
    });
}

// Reports no group and true for cancelled, again after the dismissal; the chosen members are not
// handed on.
void ChatSelectGroupMembersLocal::CancelAction() {
    auto callback = completionCallback;
    dismiss(true, [callback] {
        if (callback) callback(std::nullopt, true);
    });
}

void ChatSelectGroupMembersLocal::showWaiting(const std::string& text) {
    auto* window = view()->window();
    // A view that is in no window has nowhere to put the overlay; the creation goes on without it.
    if (!window) return;
    // The first call makes the overlay and later ones show it again, so a second try after a
    // refusal reuses it.
    if (!overlay_) overlay_ = platform::ui::ProgressOverlay::showOn(*window, true);
    else overlay_->show(true);
    overlay_->setText(text);
}

// Keeps the overlay for reuse, and does nothing if none was ever made, as when close follows a
// showWaiting that found no window.
void ChatSelectGroupMembersLocal::hideWaiting() {
    if (overlay_) overlay_->hide(true);
}

void ChatSelectGroupMembersLocal::alert(const std::string& title, const std::string& message) {
    auto shown = platform::ui::ViewController::create<platform::ui::AlertController>(title, message, platform::ui::AlertController::Style::Alert);
    // The button has no handler of its own: it closes the alert and leaves the screen and its
    // members as they were.
    shown->addAction({"OK", platform::ui::AlertAction::Style::Default, {}});
    present(shown, true);
}

}  // namespace tandivo::chat
