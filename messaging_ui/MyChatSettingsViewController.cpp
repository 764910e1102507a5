/*
 * Builds the settings table of one conversation from its stored record and turns row taps into
 * pushes, sheets and writes. reloadData reads the record, show derives the listed members and the
 * sections from it, and the table's methods answer from those two lists, which therefore change
 * together just before the table reloads. Answers from the managers hop to the main queue before
 * they touch the screen. The callbacks hold the screen weakly, so a late answer neither keeps it
 * alive nor reaches it once it is gone.
 */
#include "messaging_ui/MyChatSettingsViewController.h"

#include <algorithm>

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/ConversationRowArt.h"
#include "messaging_ui/MyChatMediaViewController.h"
#include "messaging_ui/MyChatSettingsModifyViewController.h"
#include "messaging_ui/MyChatSettingsUserTableViewCell.h"
#include "messaging_ui/MyContactsInviteViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/switch_control.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_Manager.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ConnectionAlert.h"
#include "shell/MainQueueHop.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MySearchSwitchTableViewCell.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;
using Section = MyChatSettingsViewController::Section;

// The media, mute and leave sections have headers of their own: their rows already say the row's text, and
// a header repeating it reads as a stutter.
const char* headerKey(Section section) {
    switch (section) {
        case Section::ImageAndName: return "strlocChatSettings_ImageAndName";
        case Section::Media: return "strlocChatSettings_Media_Header";
        case Section::People: return "strlocChatSettings_People_Title";
        case Section::Mute: return "strlocChatSettings_Mute_Header";
        case Section::Left: return "strlocChatSettings_Left_Header";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new section is added without a header.
    return "";
}

}  // namespace

std::shared_ptr<MyChatSettingsViewController> MyChatSettingsViewController::initWithConversation(
    std::string conversationId) {
    // The screen has to be owned by a shared_ptr from the start, because weakSelf relies on
    // shared_from_this.
    return ViewController::create<MyChatSettingsViewController>(std::move(conversationId));
}

void MyChatSettingsViewController::pushForConversation(platform::ui::NavigationController& navigation,
                                                       std::string conversationId) {
    auto settings = initWithConversation(std::move(conversationId));
    // Set before the push, so the flag already holds when the screen goes on the stack.
    settings->setHidesBottomBarWhenPushed(true);
    navigation.push(settings, true);
}

// Must not be called from the constructor, where no shared_ptr owns the screen yet. The cast goes
// down from the base type to this class.
std::weak_ptr<MyChatSettingsViewController> MyChatSettingsViewController::weakSelf() {
    return std::static_pointer_cast<MyChatSettingsViewController>(shared_from_this());
}

void MyChatSettingsViewController::viewDidLoad() {
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(localizedString("strlocChatSettings_Title"));
    // The screen owns the header, which owns the button and this action; a strong capture would
    // close that circle and the screen would never be freed.
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // Each identifier is tied to one cell class here, and the cell methods below dequeue with the
    // same pairs. A new kind of row needs its registration here before the table first asks for
    // it.
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<MyProfilePictureTableViewCell>(kCellProfilePictureIdentifier);
    tableView_->registerCell<MyChatSettingsUserTableViewCell>(kCellProfileIdentifier);
    tableView_->registerCell<MySearchSwitchTableViewCell>(kCellSwitchIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    view()->addSubview(header_);
    view()->addSubview(tableView_);
    ScreenHeader::hideNavigationBar(*this);
}

void MyChatSettingsViewController::viewWillAppear(bool) {
    // Repeated on each appearance, not just on load, since another screen on the stack may have
    // changed the bar in between.
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    // Picks up what was changed while another screen was on top, such as a new name or picture
    // from the group editor.
    reloadData();
}

void MyChatSettingsViewController::viewDidLayoutSubviews() {
    // The header is placed first; the rectangle that comes back is what the table gets.
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void MyChatSettingsViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyChatSettingsViewController::reloadData() {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    // Without a manager the screen still goes through show, which keeps the last record and
    // redraws from it.
    if (!conversations) return show(std::nullopt);
    // The error is not looked at: a failed read arrives as an empty conversation, or with whatever
    // record came along, and show deals with both. The record is captured by value for the hop,
    // because the reference need not outlive this callback.
    conversations->getConversation(conversationId_, [weak = weakSelf(), hop = MainQueueHop()](
                                                        const std::optional<MyTD_Conversation>& conversation,
                                                        const std::optional<platform::Error>&) {
        hop([weak, conversation] {
            if (auto self = weak.lock()) self->show(conversation);
        });
    });
}

void MyChatSettingsViewController::show(const std::optional<MyTD_Conversation>& conversation) {
    platform::assertMainQueue("MyChatSettingsViewController::show");
    // A conversation that cannot be found keeps the last one read; none read yet leaves no sections.
    if (conversation) conversation_ = conversation;
    // Built afresh each time, so repeated reloads do not list a member twice. Members with a
    // status other than PENDING or ACTIVE are left out, and so are unknown to getUserWithId and to
    // the invite picker's list.
    usersToShow_.clear();
    if (conversation_) {
        for (const MyTD_Conversation_User& user : conversation_->users.elements) {
            if (user.status == "PENDING" || user.status == "ACTIVE") usersToShow_.push_back(user);
        }
    }
    // conversation_ must already be set at this point: sectionsFor takes the record as an argument
    // but also calls administers, which reads conversation_. The order of the sections here is
    // their order in the table.
    sections_ = conversation_ ? sectionsFor(*conversation_) : std::vector<Section>{};
    tableView_->reloadData();
}

// The type is part of the test, so being admin of a one-to-one conversation or a public group
// gives no invite row and no editing here. Worked out from conversation_ on each call, so the
// answer can change only when the record or the logged member does.
bool MyChatSettingsViewController::administers() const {
    return conversation_ && conversation_->details.conversation_type == "PRIVATE_GROUP" &&
           conversation_->isAdmin(loggedUserId().value_or(""));
}

// A private group gives its administrator four sections and other members five, the fifth being
// Left; the administrator first has to hand the role over. A type not named here gives no sections
// and so an empty table.
std::vector<Section> MyChatSettingsViewController::sectionsFor(const MyTD_Conversation& conversation) const {
    const std::string& type = conversation.details.conversation_type;
    if (type == "1_V_1") return {Section::ImageAndName, Section::Media, Section::Mute};
    if (type == "PRIVATE_GROUP") {
        if (administers()) return {Section::ImageAndName, Section::Media, Section::People, Section::Mute};
        return {Section::ImageAndName, Section::Media, Section::People, Section::Mute, Section::Left};
    }
    if (type == "PUBLIC_GROUP") {
        auto posts = MyTandivo::dataManager().postsManager();
        const std::optional<std::string>& postId = conversation.details.postId;
        // With no posts manager or no post id the group counts as not favourite, which leaves the
        // mute section to its creator alone.
        const bool favourite = posts && postId && posts->isFavorite(*postId);
        if (favourite || conversation.details.creatorId == loggedUserId().value_or("")) {
            return {Section::ImageAndName, Section::Media, Section::Mute};
        }
        return {Section::ImageAndName, Section::Media};
    }
    return {};
}

std::optional<std::string> MyChatSettingsViewController::getPeopleAtIndex(size_t index) const {
    if (index >= usersToShow_.size()) return std::nullopt;
    return usersToShow_[index].userId;
}

// Searches only the listed members, so a member of the record with another status is not found.
std::optional<MyTD_Conversation_User> MyChatSettingsViewController::getUserWithId(const std::string& userId) const {
    const auto found = std::find_if(usersToShow_.begin(), usersToShow_.end(),
                                    [&](const MyTD_Conversation_User& user) { return user.userId == userId; });
    if (found == usersToShow_.end()) return std::nullopt;
    return *found;
}

int MyChatSettingsViewController::numberOfRows(platform::ui::TableView&, int section) {
    // at throws for an index outside sections_, so the table must ask only about sections counted
    // since the last reload.
    if (sections_.at(static_cast<size_t>(section)) != Section::People) return 1;
    // The administrator has the invite row on top of the members: three listed members make four
    // rows for the administrator and three for anyone else. cellForRow, heightForRow and
    // didSelectRow rely on the same shift and must change with it.
    return static_cast<int>(usersToShow_.size()) + (administers() ? 1 : 0);
}

std::optional<std::string> MyChatSettingsViewController::titleForHeader(platform::ui::TableView&, int section) {
    return localizedString(headerKey(sections_.at(static_cast<size_t>(section))));
}

std::optional<double> MyChatSettingsViewController::heightForRow(platform::ui::TableView&,
                                                                 platform::ui::IndexPath indexPath) {
    const Section section = sections_.at(static_cast<size_t>(indexPath.section));
    if (section == Section::ImageAndName) return MyProfilePictureTableViewCell::kHeight;
    // True for the first row of any section when the member administers; it counts only together
    // with the People test on the next line.
    const bool inviteRow = administers() && indexPath.row == 0;
    if (section == Section::People && !inviteRow) return MyChatSettingsUserTableViewCell::kHeight;
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsViewController::cellForRow(platform::ui::TableView& table,
                                                                                      platform::ui::IndexPath indexPath) {
    switch (sections_.at(static_cast<size_t>(indexPath.section))) {
        case Section::ImageAndName: return setImageAndNameCell(table, administers());
        case Section::Media: return labelCell(table, "strlocChatSettings_Media");
        case Section::People:
            if (administers() && indexPath.row == 0) return labelCell(table, "strlocChatSettings_People_Action");
            return setPeopleCell(table, indexPath.row);
        case Section::Mute: return setMuteCell(table);
        case Section::Left: return labelCell(table, "strlocChatSettings_Left");
    }
    return labelCell(table, "");
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsViewController::labelCell(platform::ui::TableView& table,
                                                                                     const char* key) {
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    // A dequeued row may have served another section before, so it is reset before its text and
    // accessory are set.
    MyUtils::resetCell(*cell);
    cell->setMyLabelText(localizedString(key));
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsViewController::setImageAndNameCell(
    platform::ui::TableView& table, bool editable) {
    auto cell = table.dequeue<MyProfilePictureTableViewCell>(kCellProfilePictureIdentifier);
    MyUtils::resetCell(*cell);
    // Reading conversation_ unchecked holds because sections_ is empty until a record has been
    // read, so no row is asked for before that. The check passed along only asks whether the row
    // still exists; it ignores the id, as the screen stays with one conversation.
    ConversationRowArt::fill(*conversation_, cell->label(), cell->pictureView(),
                             [weak = std::weak_ptr<MyProfilePictureTableViewCell>(cell)](const std::string&) {
                                 return !weak.expired();
                             });
    cell->setAccessoryType(editable ? platform::ui::AccessoryType::DisclosureIndicator
                                    : platform::ui::AccessoryType::None);
    return cell;
}

// The admin test comes first, so an administrator is shown as such whatever the status says. A
// user who is not in the list falls through to the plain member text.
std::string MyChatSettingsViewController::roleOf(const std::string& userId) const {
    if (conversation_ && conversation_->isAdmin(userId)) return localizedString("strlocChatSettings_UserStatus_Admin");
    const auto member = getUserWithId(userId);
    if (member && member->status == "PENDING") return localizedString("strlocChatSettings_UserStatus_Pending");
    return localizedString("strlocChatSettings_UserStatus_Member");
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsViewController::setPeopleCell(platform::ui::TableView& table,
                                                                                         int row) {
    auto cell = table.dequeue<MyChatSettingsUserTableViewCell>(kCellProfileIdentifier);
    MyUtils::resetCell(*cell);
    // Turns the table row into an index of usersToShow_: for the administrator row 3 is index 2,
    // for others it is index 3. A negative index is caught before the cast, which would turn -1
    // into a huge size_t.
    const int index = administers() ? row - 1 : row;
    const std::optional<std::string> userId = index < 0 ? std::nullopt : getPeopleAtIndex(static_cast<size_t>(index));
    if (!userId) return cell;
    const std::string role = roleOf(*userId);
    // The placeholder, no name and the role until the member's record comes; it may never come.
    MyTD_User_Public unknown;
    // The id is filled in although the rest stays blank, because the callback below accepts the
    // answer only while the row's shownUserId equals it.
    unknown.details.userId = *userId;
    cell->setName(unknown, role);
    auto users = MyTandivo::dataManager().usersPublicManager();
    if (!users) return cell;
    // The role is worked out now and travels with the callback, so the late record changes the
    // name and picture but not the role. A failed read leaves the row as it is.
    users->getUserPublic(*userId, [hop = MainQueueHop(), weak = std::weak_ptr<MyChatSettingsUserTableViewCell>(cell),
                                   userId = *userId, role](const std::optional<MyTD_User_Public>& user,
                                                           const std::optional<platform::Error>& error) {
        if (!user || error) return;
        hop([weak, userId, role, user = *user] {
            // Checked on the main queue, right before the row is written: by then scrolling may
            // have given the same row to another member, whose name must not be overwritten.
            auto shown = weak.lock();
            if (shown && shown->shownUserId() == userId) shown->setName(user, role);
        });
    });
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsViewController::setMuteCell(platform::ui::TableView& table) {
    auto cell = table.dequeue<MySearchSwitchTableViewCell>(kCellSwitchIdentifier);
    MyUtils::resetCell(*cell);
    cell->setMyLabelText(localizedString("strlocChatSettings_Mute"));
    cell->setAccessoryType(platform::ui::AccessoryType::None);
    // The switch says muted, the record says notified, so the value is inverted: ENABLED shows
    // off, and any other status shows on.
    cell->setSwitchValue(conversation_->status_notification() != "ENABLED");
    auto toggle = cell->switchButton();
    // A reused row can still carry the action from an earlier pass; without this, one flip would
    // call switchMute once for each pass.
    toggle->removeAllActions();
    // The toggle is captured weakly because it stores this action itself, and a strong capture
    // would keep it alive for good.
    toggle->addAction(platform::ui::ControlEvent::ValueChanged,
                      [weak = weakSelf(), weakToggle = std::weak_ptr<platform::ui::Switch>(toggle)] {
                          auto self = weak.lock();
                          auto shown = weakToggle.lock();
                          if (self && shown) self->switchMute(shown->on());
                      });
    return cell;
}

void MyChatSettingsViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // A tap on a section that no longer exists is ignored here, where the table's other methods
    // would throw.
    if (!conversation_ || indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= sections_.size()) return;
    switch (sections_[static_cast<size_t>(indexPath.section)]) {
        case Section::ImageAndName:
            // For anyone else the row is only a display, in line with the missing disclosure mark.
            if (administers()) openImageAndName();
            break;
        case Section::Media: openMediaPage(); break;
        case Section::People: {
            if (administers() && indexPath.row == 0) return openInvitePicker();
            const int index = administers() ? indexPath.row - 1 : indexPath.row;
            const auto userId = index < 0 ? std::nullopt : getPeopleAtIndex(static_cast<size_t>(index));
            if (!userId) return;
            // Stored before the menu opens, because openMenuPeopleOption and later changeAdmin
            // read the member from this field and not from an argument.
            userIdSelected_ = *userId;
            openMenuPeopleOption();
            break;
        }
        // A tap on the row does nothing; only the switch inside it changes the setting.
        case Section::Mute: break;
        case Section::Left: openLeftConfirm(); break;
    }
}

void MyChatSettingsViewController::push(std::shared_ptr<platform::ui::ViewController> screen) {
    if (auto navigation = navigationController()) navigation->push(std::move(screen), true);
}

void MyChatSettingsViewController::openMediaPage() {
    push(ViewController::create<MyChatMediaViewController>(conversationId_));
}

void MyChatSettingsViewController::openImageAndName() {
    push(MyChatSettingsModifyViewController::initWithConversation(conversationId_));
}

// The list of members is copied when the picker opens and serves twice: the picker gets it as
// those already invited, and the save callback filters against it. Pending members are in it, so
// they are not invited again.
void MyChatSettingsViewController::openInvitePicker() {
    std::vector<std::string> members;
    for (const MyTD_Conversation_User& user : usersToShow_) members.push_back(user.userId);
    auto picker = MyContactsInviteViewController::initWithIdAlreadyInvited(members);
    picker->setSavedPressed([weak = weakSelf(), members](const std::vector<std::string>& chosen) {
        std::vector<std::string> fresh;
        for (const std::string& userId : chosen) {
            // Drops both known members and repeats within the choice: with members A and B, a
            // choice of B, C, C invites C once. When nothing is left, no request is sent and no
            // alert appears.
            const bool known = std::find(members.begin(), members.end(), userId) != members.end() ||
                               std::find(fresh.begin(), fresh.end(), userId) != fresh.end();
            if (!known) fresh.push_back(userId);
        }
        auto self = weak.lock();
        if (self && !fresh.empty()) self->invite(fresh);
    });
    push(picker);
}

void MyChatSettingsViewController::invite(const std::vector<std::string>& userIds) {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!conversations || !conversation_) return;
    conversations->inviteUsers(userIds, *conversation_, [weak = weakSelf(), hop = MainQueueHop()](
                                                            const std::optional<platform::Error>& error) {
        // Only the outcome is carried over the hop, since the error is a reference that may be
        // gone by then. The alert does not depend on the screen, so the result is reported even
        // after the member has left it; only the reload needs the screen.
        hop([weak, failed = error.has_value()] {
            // A failed invitation is titled as the error it is.
            ViewAdditions::alertWithTitle(
                localizedString(failed ? "strlocAlertErrorTitle" : "strlocAlertSuccessTitle"),
                localizedString(failed ? "strlocErrorConnection" : "strlocChatSettings_People_Invited_Success"));
            if (auto self = weak.lock()) self->reloadData();
        });
    });
}

// Does nothing when the screen is not on a navigation stack. The anchor is set before presenting,
// so a sheet shown as a popover has the header to point at.
void MyChatSettingsViewController::presentSheet(const std::shared_ptr<platform::ui::AlertController>& sheet) {
    auto navigation = navigationController();
    if (!navigation) return;
    sheet->popoverAnchor().setSourceView(header_);
    navigation->present(sheet, true);
}

void MyChatSettingsViewController::openMenuPeopleOption() {
    auto sheet = ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    const auto member = getUserWithId(userIdSelected_);
    // The role can go only to a member who has joined; for a pending one, or when the logged
    // member does not administer, the sheet holds just the cancel action.
    if (administers() && member && member->status == "ACTIVE") {
        sheet->addAction({localizedString("strlocChatSettings_Change_Admin"), platform::ui::AlertAction::Style::Default,
                          [weak = weakSelf()] {
                              if (auto self = weak.lock()) self->changeAdmin();
                          }});
    }
    presentSheet(sheet);
}

void MyChatSettingsViewController::changeAdmin() {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!conversations || !conversation_) return;
    conversations->changeAdminOfConversation(
        conversation_->details.conversationId, userIdSelected_,
        [weak = weakSelf(), hop = MainQueueHop()](const std::optional<MyTD_Conversation>&,
                                                  const std::optional<platform::Error>& error) {
            // The conversation handed back is not used; the reload reads the record again. Once
            // that record names the new administrator, administers turns false, so the invite row
            // goes and the Left section appears.
            hop([weak, failed = error.has_value()] {
                auto self = weak.lock();
                if (!self) return;
                if (failed) return self->changeRefused();
                self->reloadData();
            });
        });
}

// Leaving takes a second tap: the row only opens this sheet, and the request starts from its
// second action.
void MyChatSettingsViewController::openLeftConfirm() {
    auto sheet = ViewController::create<platform::ui::AlertController>(
        "", "", platform::ui::AlertController::Style::ActionSheet);
    sheet->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    sheet->addAction({localizedString("strlocChatSettings_Left"), platform::ui::AlertAction::Style::Default,
                      [weak = weakSelf()] {
                          if (auto self = weak.lock()) self->leftConfirmed();
                      }});
    presentSheet(sheet);
    sheet->view()->setTintColor(platform::ui::Color::systemBlue());
}

void MyChatSettingsViewController::leftConfirmed() {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!conversations || !conversation_) return;
    conversations->leaveConversation(conversation_->details.conversationId,
                                     [weak = weakSelf(), hop = MainQueueHop()](const std::optional<platform::Error>& error) {
                                         hop([weak, failed = error.has_value()] {
                                             auto self = weak.lock();
                                             if (!self) return;
                                             if (failed) return self->changeRefused();
                                             // Goes to the root instead of one step back, since
                                             // the screen beneath may belong to the conversation
                                             // just left. A refusal stays here and reloads.
                                             if (auto navigation = self->navigationController()) {
                                                 navigation->popToRoot(true);
                                             }
                                         });
                                     });
}

// Shared by the role change and by leaving. The reload puts the table back in line with the stored
// record after the alert.
void MyChatSettingsViewController::changeRefused() {
    showConnectionAlert();
    reloadData();
}

// On means muted, so true disables the notifications and false enables them. There is no reload,
// as the switch already stands in its new position.
void MyChatSettingsViewController::switchMute(bool on) {
    if (!conversation_) return;
    if (on) {
        conversation_->disableNotification();
    } else {
        conversation_->enableNotification();
    }
}

}  // namespace tandivo
