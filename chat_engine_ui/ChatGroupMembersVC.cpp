/*
 * Shows the members of a group and lets its owner change them. Rows come from group.membersFull,
 * while group.members is the id map that changes are made to. Adding and removing follow the same
 * path: the engine writes first, on success the map is edited, and refreshMembers then fetches the
 * contacts and reloads the table. A failed write therefore leaves both the map and the rows as
 * they were.
 */
#include "chat_engine_ui/ChatGroupMembersVC.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/CellConfigurator.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

constexpr const char* kUserCell = "UserCell";

// Gives null when the contacts are not there yet or the row is out of range; with 3 members, rows
// 0 to 2 are valid and 3 is not. The pointer leads into group.membersFull, which refreshMembers
// replaces, so don't keep it in a callback: copy the id instead, as showMemberMenu does.
const ChatUser* memberAt(const ChatGroup& group, platform::ui::IndexPath indexPath) {
    if (!group.membersFull || indexPath.row < 0 || indexPath.row >= static_cast<int>(group.membersFull->size())) return nullptr;
    return &(*group.membersFull)[static_cast<size_t>(indexPath.row)];
}

}  // namespace

std::weak_ptr<ChatGroupMembersVC> ChatGroupMembersVC::weakSelf() {
    return std::static_pointer_cast<ChatGroupMembersVC>(shared_from_this());
}

void ChatGroupMembersVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("groupMembersTable");
    // The table is the controller's whole view, so no layout code is needed here.
    setView(tableView_);
}

void ChatGroupMembersVC::viewDidLoad() {
    const auto weak = weakSelf();
    setTitle(ChatLocal::translate("Members"));
    tableView_->registerCell(kUserCell, [] {
        auto cell = std::make_shared<platform::ui::TableViewCell>();
        cell->textLabel()->setTag(1);
        cell->imageView()->setTag(10);
        return cell;
    });
    tableView_->setDataSource(std::weak_ptr<ChatGroupMembersVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatGroupMembersVC>(weak));
    // Installed whoever is looking; viewWillAppear then decides whether it can be seen and used.
    platform::ui::BarButtonItem add;
    add.title = "+";
    add.identifier = "addMemberButton";
    add.action = [weak] {
        if (auto self = weak.lock()) self->addMember();
    };
    navigationItem().setRightItem(add);
}

// False when nobody is logged in, so owner actions are then off.
bool ChatGroupMembersVC::iAmOwner() const {
    const auto me = ChatManager::loggedUserId();
    return me && group.owner == *me;
}

void ChatGroupMembersVC::viewWillAppear(bool) {
    // A copy of the items, which is why they are set back at the end. The owner gets an enabled
    // button without a tint of its own, anyone else a disabled one in a clear colour.
    auto items = navigationItem().rightItems();
    if (items.empty()) return;
    const bool owner = iAmOwner();
    items.front().enabled = owner;
    // Not for the eye of anyone who may not add.
    items.front().tint = owner ? std::nullopt : std::optional(platform::ui::Color::clear());
    navigationItem().setRightItems(items);
}

// No contacts means no rows, even if group.members has ids. Loading the screen starts no lookup,
// so the list first shows what the caller put in group.
int ChatGroupMembersVC::numberOfRows(platform::ui::TableView&, int) {
    return group.membersFull ? static_cast<int>(group.membersFull->size()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell> ChatGroupMembersVC::cellForRow(platform::ui::TableView& table,
                                                                           platform::ui::IndexPath indexPath) {
    auto cell = table.dequeueReusableCell(kUserCell);
    const ChatUser* member = memberAt(group, indexPath);
    const std::string name = member ? member->fullname() : "";
    const bool owner = member && member->userId == group.owner;
    // The owner's row reads as the name followed by the translated role in brackets; other rows
    // show the bare name. A row without a member gets an empty text.
    cell->textLabel()->setText(owner ? platform::format("%@ (%@)", {name, ChatLocal::translate("Group administrator")}) : name);
    const auto picture = platform::ui::BundleImages::named("avatar.png");
    auto round = ChatUtil::circleImage(picture);
    // If rounding fails, the square picture is shown instead.
    cell->imageView()->setImage(round.ok() ? *round.value : picture);
    return cell;
}

void ChatGroupMembersVC::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    const ChatUser* member = memberAt(group, indexPath);
    // The owner's own row opens no menu, whoever taps it.
    if (member && member->userId != group.owner) showMemberMenu(indexPath);
}

// Two conditions must hold: the logged-in user owns the group, and the id is not the owner's. The
// owner thus cannot be removed from here, not even by themselves.
bool ChatGroupMembersVC::canIRemoveMember(const std::string& userId) const {
    return iAmOwner() && group.owner != userId;
}

void ChatGroupMembersVC::showMemberMenu(platform::ui::IndexPath indexPath) {
    const ChatUser* member = memberAt(group, indexPath);
    if (!member) return;
    // Copied now because the menu's action runs later, when the member pointer may no longer be
    // valid.
    const std::string id = member->userId.value_or("");
    auto menu = platform::ui::ViewController::create<platform::ui::AlertController>(
        "", member->fullname(), platform::ui::AlertController::Style::ActionSheet);
    const auto weak = weakSelf();
    // Someone who may not remove this member still gets the menu, with Cancel as its one entry.
    if (canIRemoveMember(id)) {
        menu->addAction({ChatLocal::translate("Member remove"), platform::ui::AlertAction::Style::Destructive, [weak, id, indexPath] {
                             if (auto self = weak.lock()) self->askToRemoveMember(id, indexPath);
                         }});
    }
    menu->addAction({ChatLocal::translate("Cancel"), platform::ui::AlertAction::Style::Default, {}});
    present(menu, true);
}

void ChatGroupMembersVC::askToRemoveMember(const std::string& userId, platform::ui::IndexPath indexPath) {
    // The row serves to find a name for the question, and the id stands in if the row no longer
    // exists. The removal itself goes by userId.
    const ChatUser* member = memberAt(group, indexPath);
    auto confirm = platform::ui::ViewController::create<platform::ui::AlertController>(
        ChatLocal::translate("Remove this member?"), member ? member->fullname() : userId,
        platform::ui::AlertController::Style::ActionSheet);
    const auto weak = weakSelf();
    confirm->addAction({ChatLocal::translate("Remove"), platform::ui::AlertAction::Style::Default, [weak, userId] {
                            if (auto self = weak.lock()) self->removeMember(userId);
                        }});
    confirm->addAction({ChatLocal::translate("Cancel"), platform::ui::AlertAction::Style::Default, {}});
    present(confirm, true);
}

void ChatGroupMembersVC::removeMember(const std::string& userId) {
    const auto manager = ChatManager::getInstance();
    if (!manager) return;
    const auto weak = weakSelf();
    // Holds the controller weakly, so a pending write does not keep a closed screen alive. An
    // error is still logged in that case.
    manager->removeMember(userId, group, [weak, userId](const platform::OptionalError& error) {
        if (error) {
            platform::systemLog(platform::format("Member %@ not removed: %@", {userId, error->text()}));
            return;
        }
        auto self = weak.lock();
        if (!self) return;
        // Erased before refreshMembers, so that the lookup starts from a group without this
        // member.
        self->group.members.erase(userId);
        self->refreshMembers();
    });
}

// Two callbacks are nested here: the picker's answer, then the engine's answer to the write. Both
// lock the weak pointer anew, since the screen may be closed during either wait.
void ChatGroupMembersVC::addMember() {
    const auto weak = weakSelf();
    ChatUIManager::getInstance().openSelectContactViewAsModal(*this, [weak](const std::optional<ChatUser>& user, bool canceled) {
        if (canceled || !user) {
            platform::systemLog("Select Contact canceled");
            return;
        }
        auto self = weak.lock();
        const auto manager = ChatManager::getInstance();
        if (!self || !manager) return;
        const std::string id = user->userId.value_or("");
        // The limit applies to new ids. Picking someone who is already a member does not make the
        // group larger, so that passes even when it is full. With kMaxMembers - 1 members a new
        // one still fits; with kMaxMembers the alert is shown and nothing is written.
        if (!self->group.members.contains(id) && self->group.members.size() >= ChatGroup::kMaxMembers) {
            self->alertAddFailed(platform::format(ChatLocal::translate("Group members limit"), {ChatGroup::kMaxMembers}));
            return;
        }
        manager->addMember(id, self->group, [weak, id](const platform::OptionalError& error) {
            auto shown = weak.lock();
            if (error) {
                platform::systemLog(platform::format("Member %@ not added: %@", {id, error->text()}));
                // The log line above needs no screen, but the alert does, so it is skipped once
                // the controller is gone.
                if (shown) shown->alertAddFailed(ChatLocal::translate("Request refused"));
                return;
            }
            if (!shown) return;
            // Assigning by key means that adding an existing member again overwrites the entry
            // instead of making a second one.
            shown->group.members[id] = 1;
            shown->refreshMembers();
        });
    });
}

// Shared by both refusals, the full group and the failed write. The reason is shown as given, so
// callers pass text that is already translated.
void ChatGroupMembersVC::alertAddFailed(const std::string& reason) {
    auto shown = platform::ui::ViewController::create<platform::ui::AlertController>(
        ChatLocal::translate("Member add error"), reason, platform::ui::AlertController::Style::Alert);
    shown->addAction({ChatLocal::translate("OK"), platform::ui::AlertAction::Style::Default, {}});
    present(shown, true);
}

void ChatGroupMembersVC::refreshMembers() {
    const auto weak = weakSelf();
    group.completeGroupMembersMetadataWithCompletionBlock([weak](const ChatGroup& completed) {
        auto self = weak.lock();
        if (!self) return;
        // Takes just the contacts from the answer, leaving the rest of group alone. The reload
        // must follow, because numberOfRows and cellForRow both read the new list.
        self->group.membersFull = completed.membersFull;
        self->tableView_->reloadData();
    });
}

}  // namespace tandivo::chat
