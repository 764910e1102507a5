/*
 * Edits a group's name and picture, holding the changes in the screen until they are confirmed.
 * reloadData looks the conversation up into conversation_, and the rows show a pending name or
 * picture ahead of the stored one. The name editor and the picture chooser set the pending values
 * and reload; updateConversation writes them and leaves the screen on success. Answers of the
 * lookup, the thumbnail and the write hop to the main queue and reach the screen through weak
 * pointers.
 */
#include "messaging_ui/MyChatSettingsModifyViewController.h"

#include "conversations/MyTD_Conversations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/GroupFormRows.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/CircularPictureChooser.h"
#include "shell/ConnectionAlert.h"
#include "shell/MainQueueHop.h"
#include "shell/MyModifierStringViewController.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

using platform::localizedString;

std::shared_ptr<MyChatSettingsModifyViewController> MyChatSettingsModifyViewController::initWithConversation(
    std::string conversationId) {
    return ViewController::create<MyChatSettingsModifyViewController>(std::move(conversationId));
}

std::weak_ptr<MyChatSettingsModifyViewController> MyChatSettingsModifyViewController::weakSelf() {
    return std::static_pointer_cast<MyChatSettingsModifyViewController>(shared_from_this());
}

void MyChatSettingsModifyViewController::viewDidLoad() {
    // The header's callbacks hold the screen weakly, since the screen holds the header and a
    // strong pointer would close a cycle.
    const auto weak = weakSelf();
    header_ = GroupFormRows::makeHeader(
        "strlocChatModifier",
        [weak] {
            if (auto self = weak.lock()) self->onClick_back();
        },
        [weak] {
            if (auto self = weak.lock()) self->onClick_confirm();
        });
    // The form is installed after the header because it is handed header_; from here on tableView_
    // is set, which layout and the answer in reloadData rely on without a check.
    tableView_ = GroupFormRows::installForm(*this, header_);
}

void MyChatSettingsModifyViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    reloadData();
}

void MyChatSettingsModifyViewController::viewDidLayoutSubviews() {
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

// Serves both to fetch the conversation and to redraw after an edit; the redraw waits for the
// lookup's answer.
void MyChatSettingsModifyViewController::reloadData() {
    auto conversations = MyTandivo::dataManager().conversationsManager();
    if (!conversations) return;
    conversations->getConversation(conversationId_, [weak = weakSelf(), hop = MainQueueHop()](
                                                        const std::optional<MyTD_Conversation>& conversation,
                                                        const std::optional<platform::Error>&) {
        hop([weak, conversation] {
            auto self = weak.lock();
            if (!self) return;
            // A lookup that finds nothing keeps the conversation from before, and the table is
            // still redrawn so that a pending name or picture shows.
            if (conversation) self->conversation_ = conversation;
            self->tableView_->reloadData();
        });
    });
}

void MyChatSettingsModifyViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

std::optional<std::string> MyChatSettingsModifyViewController::titleForHeader(platform::ui::TableView&, int section) {
    return GroupFormRows::titleForHeader(section);
}

std::optional<std::string> MyChatSettingsModifyViewController::titleForFooter(platform::ui::TableView&, int section) {
    return GroupFormRows::titleForFooter(section);
}

std::optional<double> MyChatSettingsModifyViewController::heightForRow(platform::ui::TableView&,
                                                                       platform::ui::IndexPath indexPath) {
    if (indexPath.section == Picture) return MyProfilePictureTableViewCell::kHeight;
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyChatSettingsModifyViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    // Empty until the first lookup has answered.
    const std::string currentName = conversation_ ? conversation_->details.name : "";
    if (indexPath.section == Name) {
        // An empty pending name counts as no rename: over a stored "Hikers", a pending "Climbers"
        // shows "Climbers" and a pending "" shows "Hikers". editName and updateConversation use
        // the same test, and it must stay the same in all three, or the row would show a name that
        // is not the one written.
        const bool renamed = conversationName_ && !MyUtils::isStringEmptyOrNull(*conversationName_);
        return GroupFormRows::nameCell(table, renamed ? *conversationName_ : currentName);
    }
    auto cell = GroupFormRows::pictureCell(table, conversationImage_);
    // A chosen picture is already in the cell, and without a conversation there is no thumbnail to
    // ask for.
    if (conversationImage_ || !conversation_) return cell;
    // The group's current picture, once its thumbnail comes.
    conversation_->details.getThumbnailWithCompletion(
        [hop = MainQueueHop(), weak = std::weak_ptr<MyProfilePictureTableViewCell>(cell),
         weakSelf = weakSelf()](const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
            if (!image) return;
            hop([weak, weakSelf, image = *image] {
                auto shown = weak.lock();
                auto self = weakSelf.lock();
                // A picture chosen meanwhile wins.
                if (shown && self && !self->conversationImage_) shown->setImage(image);
            });
        });
    return cell;
}

void MyChatSettingsModifyViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section == Name) {
        editName();
    } else {
        // Any section other than Name is taken as the picture row.
        profilePictureButtonPressed();
    }
}

void MyChatSettingsModifyViewController::editName() {
    auto navigation = navigationController();
    // The editor can only be shown by pushing it, so without a navigation controller there is
    // nothing to do.
    if (!navigation) return;
    const bool renamed = conversationName_ && !MyUtils::isStringEmptyOrNull(*conversationName_);
    // Starts from the pending name, then the stored one, then empty, so opening the editor again
    // continues the earlier edit.
    const std::string text = renamed ? *conversationName_ : (conversation_ ? conversation_->details.name : "");
    auto editor = ViewController::create<MyModifierStringViewController>(
        text, localizedString("strlocChatCreator_Name_Command"), localizedString("strlocChatCreator_Name_Header"));
    editor->setSavedPressed([weak = weakSelf()](const std::string& name) {
        auto self = weak.lock();
        if (!self) return;
        // Kept in the screen and not yet written. Saving an empty name withdraws an earlier
        // rename, as the rows then fall back to the stored name.
        self->conversationName_ = name;
        self->reloadData();
    });
    navigation->push(editor, true);
}

void MyChatSettingsModifyViewController::profilePictureButtonPressed() {
    // The chooser is made once and held by the screen for later taps; its callback is weak because
    // the screen owns it.
    if (!picker_) {
        picker_ = CircularPictureChooser::make([weak = weakSelf()](const platform::media::Image& image) {
            auto self = weak.lock();
            if (!self) return;
            self->conversationImage_ = image;
            self->reloadData();
        });
    }
    picker_->start(*this);
}

void MyChatSettingsModifyViewController::onClick_confirm() { updateConversation(); }

// Writes the pending changes in one call. The overlay goes up before the picture is turned into
// PNGs and comes down on each path that still has the screen.
void MyChatSettingsModifyViewController::updateConversation() {
    platform::assertMainQueue("MyChatSettingsModifyViewController::updateConversation");
    overlay_.showHUD(*view());
    std::optional<CircularPictureChooser::Pngs> pngs;
    if (conversationImage_) pngs = CircularPictureChooser::pngsOf(*conversationImage_);
    const bool renamed = conversationName_ && !MyUtils::isStringEmptyOrNull(*conversationName_);
    auto conversations = MyTandivo::dataManager().conversationsManager();
    // With neither a new name nor a new picture there is nothing to write, and confirm acts like
    // back.
    if ((!renamed && !pngs) || !conversation_ || !conversations) {
        onClick_back();
        overlay_.hideHUD();
        return;
    }
    // A copy: the input stays as it was when the write fails.
    MyTD_Conversation_Details details = conversation_->details;
    if (renamed) details.name = *conversationName_;
    // The picture and its thumbnail are set together or not at all: a rename alone passes none for
    // both, and a picture alone leaves the stored name in details.
    std::optional<platform::Bytes> image;
    std::optional<platform::Bytes> thumbnail;
    if (pngs) {
        // The bytes are moved out to avoid copying them; pngs is not read after this.
        image = std::move(pngs->picture);
        thumbnail = std::move(pngs->thumbnail);
    }
    conversations->updateConversation(
        details, std::move(image), std::move(thumbnail),
        [weak = weakSelf(), hop = MainQueueHop()](const std::optional<MyTD_Conversation_Details>&,
                                                  const std::optional<platform::Error>& error) {
            // Both answers come back to the main queue: the views are only touched there.
            hop([weak, failed = error.has_value()] {
                auto self = weak.lock();
                if (!self) return;
                self->overlay_.hideHUD();
                if (failed) {
                    showConnectionAlert();
                    // The pending name and picture are untouched by the failure, so the rows show
                    // them again and confirm can be tapped once more.
                    self->reloadData();
                    return;
                }
                self->onClick_back();
            });
        });
}

}  // namespace tandivo
