/*
 * Runs the form that creates a group chat from a name, an optional picture and the people to
 * invite, ending in one request to the conversations manager. The invitees are kept in two lists:
 * edits write peopleToInviteTemp_, and reloadData copies it to peopleToInvite_, which the rows,
 * the count check and the request read. The name editor, the people picker and the picture chooser
 * answer through callbacks that hold the screen weakly. Confirming checks the form before sending,
 * and a successful answer leaves the screen.
 */
#include "messaging_ui/MyChatCreatorViewController.h"

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/GroupFormRows.h"
#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "messaging_ui/MyContactsInviteViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/CircularPictureChooser.h"
#include "shell/ConnectionAlert.h"
#include "shell/MainQueueHop.h"
#include "shell/MyModifierStringOneLineViewController.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kCommandRowHeight = 50;

}  // namespace

// shared_from_this needs a shared_ptr that already owns the screen, so this must not be called
// from the constructor.
std::weak_ptr<MyChatCreatorViewController> MyChatCreatorViewController::weakSelf() {
    return std::static_pointer_cast<MyChatCreatorViewController>(shared_from_this());
}

void MyChatCreatorViewController::viewDidLoad() {
    // The screen keeps the header, and the header's buttons keep these closures; a strong pointer
    // in them would form a cycle and the screen would never be freed.
    const auto weak = weakSelf();
    header_ = GroupFormRows::makeHeader(
        "strlocChatCreator_Title",
        [weak] {
            if (auto self = weak.lock()) self->onClick_back();
        },
        [weak] {
            if (auto self = weak.lock()) self->onClick_confirm();
        });
    tableView_ = GroupFormRows::installForm(*this, header_);
    // Comes last because it uses tableView_, which has to be installed first.
    reloadData();
}

void MyChatCreatorViewController::viewWillAppear(bool) { ScreenHeader::hideNavigationBar(*this); }

void MyChatCreatorViewController::viewDidLayoutSubviews() {
    // Worked out again on each layout pass, so the table's frame follows the header when the
    // screen's bounds change.
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyChatCreatorViewController::reloadData() {
    platform::assertMainQueue("MyChatCreatorViewController::reloadData");
    // The shown list changes only here, together with the table's reload, so that row numbers and
    // peopleToInvite_ stay in step.
    peopleToInvite_ = peopleToInviteTemp_;
    tableView_->reloadData();
}

std::optional<std::string> MyChatCreatorViewController::getPeopleAtIndex(size_t index) const {
    // An index past the end gives no id; removal then does nothing and the cell stays without a
    // person.
    if (index >= peopleToInvite_.size()) return std::nullopt;
    return peopleToInvite_[index];
}

void MyChatCreatorViewController::removePeopleAtIndex(size_t index) {
    platform::assertMainQueue("MyChatCreatorViewController::removePeopleAtIndex");
    const std::optional<std::string> userId = getPeopleAtIndex(index);
    if (!userId) return;
    // Erases by value, not by position: the index belongs to the shown list, and every entry with
    // this id leaves the edited one.
    std::erase(peopleToInviteTemp_, *userId);
    reloadData();
}

void MyChatCreatorViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

int MyChatCreatorViewController::numberOfRows(platform::ui::TableView&, int section) {
    // The command row that opens the picker comes first, so three invitees make four rows.
    return section == Users ? static_cast<int>(1 + peopleToInvite_.size()) : 1;
}

std::optional<std::string> MyChatCreatorViewController::titleForHeader(platform::ui::TableView&, int section) {
    if (section == Users) return localizedString("strlocChatCreator_User_Header");
    return GroupFormRows::titleForHeader(section);
}

std::optional<std::string> MyChatCreatorViewController::titleForFooter(platform::ui::TableView&, int section) {
    if (section == Users) return localizedString("strlocChatCreator_User_Footer");
    return GroupFormRows::titleForFooter(section);
}

std::optional<double> MyChatCreatorViewController::heightForRow(platform::ui::TableView&,
                                                                platform::ui::IndexPath indexPath) {
    switch (indexPath.section) {
        case Name: return platform::ui::TableView::kAutomaticDimension;
        case Picture: return MyProfilePictureTableViewCell::kHeight;
        // In the users section row 0 is the command and the rows below it are people, hence two
        // heights.
        default: return indexPath.row == 0 ? kCommandRowHeight : MyContactProfileTableViewCell::kHeight;
    }
}

std::shared_ptr<platform::ui::TableViewCell> MyChatCreatorViewController::cellForRow(platform::ui::TableView& table,
                                                                                     platform::ui::IndexPath indexPath) {
    if (indexPath.section == Name) return GroupFormRows::nameCell(table, conversationName_);
    if (indexPath.section == Picture) return GroupFormRows::pictureCell(table, conversationImage_);
    // One less for the command row: row 1 shows invitee 0.
    if (indexPath.row > 0) return inviteeCell(table, static_cast<size_t>(indexPath.row - 1));
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    MyUtils::resetCell(*cell);
    cell->setMyLabelText(localizedString("strlocChatCreator_User_Command"));
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyChatCreatorViewController::inviteeCell(platform::ui::TableView& table,
                                                                                      size_t index) {
    auto cell = table.dequeue<MyContactProfileTableViewCell>(kCellProfileIdentifier);
    MyUtils::resetCell(*cell);
    const std::optional<std::string> userId = getPeopleAtIndex(index);
    if (!userId) return cell;
    // The row is first filled from the id alone. It stays that way when there is no users manager
    // or the lookup fails; otherwise the profile replaces it later.
    cell->showUnknown(*userId);
    auto users = MyTandivo::dataManager().usersPublicManager();
    if (!users) return cell;
    // The cell is held weakly, so a slow lookup does not keep it alive after the table has let it
    // go; the id is copied for the comparison when the answer arrives.
    users->getUserPublic(*userId, [hop = MainQueueHop(), weak = std::weak_ptr<MyContactProfileTableViewCell>(cell),
                                   userId = *userId](const std::optional<MyTD_User_Public>& user,
                                                     const std::optional<platform::Error>& error) {
        if (!user || error) return;
        hop([weak, userId, user = *user] {
            auto shown = weak.lock();
            // A reused row shows another member by now.
            if (shown && shown->shownUserId() == userId) shown->setUser(user);
        });
    });
    return cell;
}

void MyChatCreatorViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section == Name) {
        editName();
    } else if (indexPath.section == Picture) {
        profilePictureButtonPressed();
    } else if (indexPath.row == 0) {
        pickPeople();
    } else if (indexPath.row > 0) {
        // Tapping a person takes them off the list at once, without a question; row 2 removes
        // invitee 1.
        removePeopleAtIndex(static_cast<size_t>(indexPath.row - 1));
    }
}

void MyChatCreatorViewController::editName() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto editor = ViewController::create<MyModifierStringOneLineViewController>(
        conversationName_, localizedString("strlocChatCreator_Name_Command"), localizedString("strlocChatCreator_Title"));
    editor->setSavedPressed([weak = weakSelf()](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        // Any text is taken here, even an empty one; the check waits until the form is confirmed.
        self->conversationName_ = text;
        self->tableView_->reloadData();
    });
    navigation->push(editor, true);
}

void MyChatCreatorViewController::pickPeople() {
    auto navigation = navigationController();
    if (!navigation) return;
    // The picker starts from the people already shown, because its answer replaces the whole list
    // and is not added to it.
    auto picker = MyContactsInviteViewController::initWithIdAlreadySelected(peopleToInvite_);
    picker->setSavedPressed([weak = weakSelf()](const std::vector<std::string>& userIds) {
        auto self = weak.lock();
        if (!self) return;
        // Written to the edited list, since reloadData would overwrite a change made directly to
        // peopleToInvite_.
        self->peopleToInviteTemp_ = userIds;
        self->reloadData();
    });
    navigation->push(picker, true);
}

void MyChatCreatorViewController::profilePictureButtonPressed() {
    // The chooser is made on the first tap and kept for later ones. As the screen owns it, its
    // callback holds the screen weakly.
    if (!picker_) {
        picker_ = CircularPictureChooser::make([weak = weakSelf()](const platform::media::Image& image) {
            auto self = weak.lock();
            if (!self) return;
            self->conversationImage_ = image;
            self->tableView_->reloadData();
        });
    }
    picker_->start(*this);
}

void MyChatCreatorViewController::onClick_confirm() {
    // The name is checked first and each failure returns, so a form with both faults shows one
    // alert at a time.
    if (MyUtils::isStringEmptyOrNull(conversationName_)) {
        ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"),
                                      localizedString("strlocChatCreator_Error_Name"));
        return;
    }
    if (peopleToInvite_.size() < kMinimumInvitees) {
        ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"),
                                      localizedString("strlocChatCreator_Error_User"));
        return;
    }
    createConversation();
}

void MyChatCreatorViewController::createConversation() {
    platform::assertMainQueue("MyChatCreatorViewController::createConversation");
    // Goes up before the manager is looked up, because failed hides it again on every failing
    // path.
    overlay_.showHUD(*view());
    std::optional<platform::Bytes> image;
    std::optional<platform::Bytes> thumbnail;
    if (conversationImage_) {
        // The picture is optional to the end: if its PNGs cannot be made, both values stay empty
        // and the chat is still created.
        if (auto pngs = CircularPictureChooser::pngsOf(*conversationImage_)) {
            image = std::move(pngs->picture);
            thumbnail = std::move(pngs->thumbnail);
        }
    }
    const auto weak = weakSelf();
    // Shared by the missing manager and the late answer, so it locks the screen afresh; once the
    // screen is gone there is no alert either.
    const auto failed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->overlay_.hideHUD();
        showConnectionAlert();
    };
    auto conversations = MyTandivo::dataManager().conversationsManager();
    // Can be called directly, without a hop, because this method is already on the main queue.
    if (!conversations) return failed();
    // Both answers come back to the main queue: the views are only touched there.
    conversations->createNewConversationWithName(
        conversationName_, peopleToInvite_, std::move(image), std::move(thumbnail),
        [weak, failed, hop = MainQueueHop()](const std::optional<MyTD_Conversation>& conversation,
                                             const std::optional<platform::Error>& error) {
            // Reduced to a bool before the hop, since the references are only good during the
            // callback. An answer that carries both a conversation and an error counts as failed.
            const bool created = conversation && !error;
            hop([weak, failed, created] {
                if (!created) return failed();
                auto self = weak.lock();
                if (!self) return;
                // Popping may drop the navigation stack's hold on the screen; self keeps it alive
                // so that overlay_ can still be hidden afterwards.
                if (auto navigation = self->navigationController()) navigation->pop(true);
                self->overlay_.hideHUD();
            });
        });
}

}  // namespace tandivo
