/*
 * Turns the group into row texts and a photo, and routes taps to the other screens. setupUI is the
 * step that copies group into labels_, and cellForRow reads labels_ alone, so a changed group
 * shows after setupUI has run again. viewDidLoad fixes profileId_ first, then starts the contact
 * lookup and the photo load, both of which may answer later. currentProfilePhoto_ holds the real
 * photo, if there is one, and decides whether a tap can show it.
 */
#include "chat_engine_ui/ChatGroupInfoVC.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/ChatChangeGroupNameVC.h"
#include "chat_engine_ui/ChatGroupMembersVC.h"
#include "chat_engine_ui/ChatProfilePhotoSheet.h"
#include "chat_engine_ui/ChatProgressHUD.h"
#include "chat_engine_ui/ChatShowImage.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

constexpr double kPhoto = 120;
constexpr double kPhotoMargin = 16;
constexpr const char* kInfoCell = "InfoCell";

}  // namespace

// Works once a shared_ptr owns the controller, so it must not be called from a constructor.
std::weak_ptr<ChatGroupInfoVC> ChatGroupInfoVC::weakSelf() {
    return std::static_pointer_cast<ChatGroupInfoVC>(shared_from_this());
}

// Creates both views here because viewDidLoad configures them straight away and expects them to
// exist.
void ChatGroupInfoVC::loadView() {
    setView(std::make_shared<platform::ui::View>());
    profilePhotoImageView_ = std::make_shared<platform::ui::ImageView>();
    profilePhotoImageView_->setIdentifier("profilePhotoImageView");
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("groupInfoTable");
    view()->addSubview(profilePhotoImageView_);
    view()->addSubview(tableView_);
}

void ChatGroupInfoVC::viewDidLoad() {
    const auto weak = weakSelf();
    setTitle(ChatLocal::translate("group info"));
    tableView_->registerCell(kInfoCell, [] {
        auto cell = std::make_shared<platform::ui::TableViewCell>(platform::ui::CellStyle::Subtitle);
        return cell;
    });
    // The controller owns the table, so the table is handed weak references back to it.
    tableView_->setDataSource(std::weak_ptr<ChatGroupInfoVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatGroupInfoVC>(weak));
    profilePhotoImageView_->setUserInteractionEnabled(true);
    profilePhotoImageView_->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->tapProfilePhoto();
    }));
    addUnwindAction(ChatChangeGroupNameVC::kUnwindToGroupInfo, [weak](platform::ui::ViewController& source) {
        auto self = weak.lock();
        if (!self) return;
        // The form keeps the saved name; the backend's echo brings the rest later.
        if (auto form = dynamic_cast<ChatChangeGroupNameVC*>(&source)) self->group.name = form->group.name;
        self->dismiss(true);
    });
    // Set before the lookup and the photo load, since setupUI prints it in the id row and the
    // photo code uses it as the key. A group without an id gives an empty string.
    profileId_ = group.groupId.value_or("");
    // Ids show until the members' contacts are read; the member list then gets them too.
    group.completeGroupMembersMetadataWithCompletionBlock([weak](const ChatGroup& completed) {
        auto self = weak.lock();
        if (!self) return;
        // Takes over the contacts and nothing else: the answer may come after a rename, and
        // copying the whole group would bring back the old name.
        self->group.membersFull = completed.membersFull;
        self->setupUI();
    });
    if (auto manager = ChatManager::getInstance()) imageCache_ = manager->imageCache;
    setupProfileImage(profileId_);
}

void ChatGroupInfoVC::viewDidLayoutSubviews() {
    const auto bounds = view()->bounds();
    profilePhotoImageView_->setFrame({(bounds.width() - kPhoto) / 2, kPhotoMargin, kPhoto, kPhoto});
    // The table starts one margin below the photo: 120 + 2 * 16 = 152. In a view 600 high it gets
    // 448, and in one lower than 152 the max gives it a height of 0.
    const double top = kPhoto + 2 * kPhotoMargin;
    tableView_->setFrame({0, top, bounds.width(), std::max(0.0, bounds.height() - top)});
}

void ChatGroupInfoVC::setupProfileImage(const std::string& groupId) {
    profilePhotoImageView_->setCornerRadius(kPhoto / 2);
    profilePhotoImageView_->setClipsToBounds(true);
    const auto address = ChatManager::profileImageURLOf(groupId);
    // Without an address or a cache there is nothing to load, so the placeholder is shown and no
    // request starts.
    if (!address || !imageCache_) {
        setupCurrentProfileViewWithImage(nullptr);
        return;
    }
    // Shows the cached picture at once, or the placeholder if there is none, before getImage is
    // asked. The cache lookup takes the key made from the address, while getImage takes the
    // address itself.
    setupCurrentProfileViewWithImage(imageCache_->getCachedImage(ChatDiskImageCache::urlAsKey(*address)));
    const auto weak = weakSelf();
    imageCache_->getImage(*address, [weak](const std::string&, ChatDiskImageCache::ImagePtr image) {
        auto self = weak.lock();
        // Nothing while the address is still downloading: what shows stays until the next load.
        if (self && image) self->setupCurrentProfileViewWithImage(image);
    });
}

// The placeholder goes to the view but is not stored in currentProfilePhoto_. That keeps
// tapProfilePhoto from offering it as a photo to look at.
void ChatGroupInfoVC::setupCurrentProfileViewWithImage(const ChatDiskImageCache::ImagePtr& image) {
    if (image) currentProfilePhoto_ = *image;
    else currentProfilePhoto_.reset();
    profilePhotoImageView_->setImage(image ? *image : platform::ui::BundleImages::named("group-conversation-avatar.png"));
}

void ChatGroupInfoVC::viewWillAppear(bool) { setupUI(); }

// Runs on each appearance and again when the contacts arrive, so it must cope with membersFull
// being empty; the plain ids are used then. The slots of labels_ follow the Row enum, so a new row
// needs an entry there before RowCount and a text here.
void ChatGroupInfoVC::setupUI() {
    labels_[Name] = group.name.value_or("");
    labels_[Members] = group.membersFull ? ChatUtil::groupMembersFullnamesAsStringForUI(*group.membersFull)
                                         : ChatUtil::groupMembersAsStringForUI(group.members);
    labels_[Id] = platform::format(kIdFormat, {profileId_});
    labels_[CreatedBy] = platform::format(ChatLocal::translate("group created by"), {group.ownerFullname()});
    labels_[CreatedOn] = platform::format(ChatLocal::translate("group created on"),
                                          {platform::DateFormatter::current("dd LLLL yyyy").format(group.createdOn)});
    labels_[Admin] = group.ownerFullname();
    tableView_->reloadData();
}

std::shared_ptr<platform::ui::TableViewCell> ChatGroupInfoVC::cellForRow(platform::ui::TableView& table,
                                                                        platform::ui::IndexPath indexPath) {
    auto cell = table.dequeueReusableCell(kInfoCell);
    // Guards the index into labels_, which has RowCount = 6 entries: rows 0 to 5 have a text,
    // while -1 or 6 gives an empty one.
    const bool known = indexPath.row >= 0 && indexPath.row < RowCount;
    cell->textLabel()->setText(known ? labels_[static_cast<size_t>(indexPath.row)] : "");
    const bool opens = indexPath.row == Members || (indexPath.row == Name && group.imAdmin());
    // Cells are reused, so both the arrow and the selection style are set in either case;
    // otherwise a row could keep the look of the one shown before it.
    cell->setAccessoryType(opens ? platform::ui::AccessoryType::DisclosureIndicator : platform::ui::AccessoryType::None);
    cell->setSelectionStyle(opens ? platform::ui::CellSelectionStyle::Default : platform::ui::CellSelectionStyle::None);
    return cell;
}

void ChatGroupInfoVC::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // Repeats the conditions behind the arrow in cellForRow. Change the two together, or a row
    // will promise a screen that it does not open.
    if (indexPath.row == Name && group.imAdmin()) performSegue(kSegueChangeGroupName);
    else if (indexPath.row == Members) performSegue(kSegueGroupMembers);
}

void ChatGroupInfoVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier == kSegueGroupMembers) {
        if (auto members = std::dynamic_pointer_cast<ChatGroupMembersVC>(segue.destination)) members->group = group;
    } else if (segue.identifier == kSegueChangeGroupName) {
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(segue.destination);
        // The rename form sits inside a navigation controller, so it is reached through the top
        // controller. If either cast fails, form is null and nothing is handed over.
        auto form = navigation ? std::dynamic_pointer_cast<ChatChangeGroupNameVC>(navigation->topViewController()) : nullptr;
        if (form) form->group = group;
    } else if (segue.identifier == kSegueImagePreview) {
        if (auto shown = std::dynamic_pointer_cast<ChatShowImage>(segue.destination)) shown->image = currentProfilePhoto_;
    }
}

void ChatGroupInfoVC::tapProfilePhoto() {
    // A member who is not the administrator goes straight to the photo, and with just the
    // placeholder showing the tap does nothing.
    if (!group.imAdmin()) {
        if (currentProfilePhoto_) showPhoto();
        return;
    }
    const auto weak = weakSelf();
    // Left empty without a real photo, so the sheet then has no entry for showing it.
    std::optional<platform::ui::AlertAction> show;
    if (currentProfilePhoto_) {
        show = platform::ui::AlertAction{platform::localizedString("Show Photo"), platform::ui::AlertAction::Style::Default, [weak] {
            if (auto self = weak.lock()) self->showPhoto();
        }};
    }
    photoSheet_.present(*this, weak, profilePhotoImageView_, std::move(show));
}

void ChatGroupInfoVC::showPhoto() { performSegue(kSegueImagePreview); }

void ChatGroupInfoVC::didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) {
    if (auto scaled = ChatProfilePhotoSheet::scaledPicture(picker, picked, "ChatGroupInfoVC")) sendImage(*scaled);
}

void ChatGroupInfoVC::sendImage(const platform::media::Image& image) {
    const auto manager = ChatManager::getInstance();
    if (!manager) return;
    // Comes after the manager check because the upload's callback is what takes the overlay down;
    // without an upload it would stay up.
    ChatProgressHUD::show();
    const auto weak = weakSelf();
    const std::string profileId = profileId_;
    // The callback can outlive the reference passed in, so it owns a copy of the picture. The
    // cache and the view then share that same copy.
    auto shared = std::make_shared<const platform::media::Image>(image);
    manager->uploadProfileImage(image, profileId, [weak, shared, profileId](const std::optional<std::string>& address, const platform::OptionalError& error) {
        // Dismissed before the result is looked at, so success and failure both clear the overlay.
        // On failure the old photo stays on screen.
        ChatProgressHUD::dismiss();
        if (error || !address) {
            platform::systemLog(platform::format("Group photo upload failed: %@", {error ? error->text() : std::string("no address")}));
            return;
        }
        // The cache is updated even if this screen has been closed, which is why the callback
        // carries its own profileId. The manager is fetched again, and a missing one just skips
        // this step.
        if (auto cache = ChatManager::getInstance() ? ChatManager::getInstance()->imageCache : nullptr) cache->updateProfile(profileId, shared);
        if (auto self = weak.lock()) self->setupCurrentProfileViewWithImage(shared);
    }, {});
}

}  // namespace tandivo::chat
