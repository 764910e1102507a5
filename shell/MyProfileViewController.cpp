/*
 * Lets the logged member edit a working copy of the profile and save it in one step. initialize
 * loads currentUser_ and copies its details into toSave_, which the table draws from. The editors,
 * the picker and the picture chooser write into toSave_, imageData_ and thumbnailData_ through
 * callbacks that then reload the table. On back, isSomethingToSave compares the working copy with
 * the stored one. A successful save runs initialize again, so the two match once more. Callbacks
 * hold the screen weakly, since an answer can come after it is gone.
 */
#include "shell/ConnectionAlert.h"
#include "shell/MyProfileViewController.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_SpecializationManager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/CircularPictureChooser.h"
#include "shell/ConfirmCloseAlert.h"
#include "shell/ImageResources.h"
#include "shell/MyModifierStringOneLineViewController.h"
#include "shell/MyModifierStringViewController.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr const char* kEmptyProfileImage = "empty_profile.png";

const char* headerKey(int section) {
    switch (section) {
        case MyProfileViewController::Picture: return "strlocProfilePicture";
        case MyProfileViewController::Name: return "strlocProfileName";
        case MyProfileViewController::Surname: return "strlocProfileSurname";
        case MyProfileViewController::Affiliation: return "strlocProfileAffiliation";
        case MyProfileViewController::Specialization: return "strlocProfileSpecialization";
        case MyProfileViewController::City: return "strlocProfileCity";
        default: return "strlocProfileInfo";
    }
}

// The value in black, or the placeholder's text in grey when the value counts as missing, so an emptied
// field never reads as a value.
void showValue(AutoSingleLabelTableViewCell& cell, const std::string& value, const char* placeholderKey) {
    const bool missing = MyUtils::isStringEmptyOrNull(value);
    cell.setMyLabelText(missing ? localizedString(placeholderKey) : value);
    // Set in both cases, because a reused cell may still carry the grey of a placeholder or the
    // red of the log-out row.
    cell.myLabel()->setTextColor(missing ? platform::ui::Color::gray() : platform::ui::Color::black());
}

}  // namespace

std::weak_ptr<MyProfileViewController> MyProfileViewController::weakSelf() {
    return std::static_pointer_cast<MyProfileViewController>(shared_from_this());
}

void MyProfileViewController::viewDidLoad() {
    auto root = view();
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(localizedString("strlocUsers_Profile_Title"));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_LeftButton();
    });
    header_->rightButton("rightButton", localizedString("strlocSave"))
        ->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
            if (auto self = weak.lock()) self->onClick_RightButton();
        });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // Both kinds are registered before the first reload, since pictureCell and cellForRow dequeue
    // by these identifiers. A new kind of row needs its registration here too.
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    root->addSubview(header_);
    root->addSubview(tableView_);
    // Comes last because it reloads the table, which must have its cell kinds, data source and
    // delegate by then.
    initialize();
}

void MyProfileViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    // A screen it opened (a member's profile) hid the tab bar; a stack that pushed it with the bar hidden
    // keeps it hidden all the same.
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    tableView_->reloadData();
}

void MyProfileViewController::viewDidLayoutSubviews() {
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

// Serves as both the first load and the reset after a save. Without a manager or a logged member,
// currentUser_ stays empty and toSave_ blank, so the rows show their placeholders and
// isSomethingToSave answers false.
void MyProfileViewController::initialize() {
    // Unless the pending picture is dropped here, the screen would still count as unsaved after a
    // successful save.
    imageData_.reset();
    thumbnailData_.reset();
    toSave_ = MyTD_User_Public{};
    auto manager = MyTandivo::dataManager().userLoggedManager();
    currentUser_ = manager ? manager->getUserLoggedPublic() : std::nullopt;
    if (currentUser_) toSave_.details.copy(currentUser_->details);
    // The method is public and may run before viewDidLoad has made the table, hence the test.
    if (tableView_) tableView_->reloadData();
}

// Compares contents and does not track edits: a city changed from "Rome" to "Milan" and back to
// "Rome" counts as nothing to save. A chosen picture always counts, even if it is the same as the
// stored one. The e-mail is left out because no row edits it. A new editable field must be added
// to this comparison, or back would drop its edits without asking.
bool MyProfileViewController::isSomethingToSave() const {
    if (imageData_) return true;
    // With no stored profile the edits are measured against blank details, so a single filled
    // field is enough to count as unsaved.
    const MyTD_User_Public_Details stored = currentUser_ ? currentUser_->details : MyTD_User_Public_Details{};
    const MyTD_User_Public_Details& edited = toSave_.details;
    return edited.firstname != stored.firstname || edited.lastname != stored.lastname ||
           edited.affiliation != stored.affiliation || edited.specialization != stored.specialization ||
           edited.city != stored.city;
}

// Info holds the e-mail in row 0 and the log-out in row 1; cellForRow and didSelectRow rely on
// these positions.
int MyProfileViewController::numberOfRows(platform::ui::TableView&, int section) { return section == Info ? 2 : 1; }

std::optional<std::string> MyProfileViewController::titleForHeader(platform::ui::TableView&, int section) {
    return localizedString(headerKey(section));
}

std::optional<std::string> MyProfileViewController::titleForFooter(platform::ui::TableView&, int section) {
    return section == Info ? localizedString("strlocProfileLogoutMessage") : std::string();
}

std::optional<double> MyProfileViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    // The picture row has a fixed height, while the text rows size themselves, as a value can run
    // over several lines.
    if (indexPath.section == Picture) return MyProfilePictureTableViewCell::kHeight;
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyProfileViewController::pictureCell(platform::ui::TableView& table) {
    auto cell = table.dequeue<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    MyUtils::resetCell(*cell);
    cell->label()->setText(localizedString("strlocProfilePicturePlaceHolder"));
    // The row keeps its chevron once a picture is chosen: tapping it chooses again.
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    // A pending picture is drawn from the very bytes that Save will send, and returning here
    // avoids asking for the stored picture at all.
    if (imageData_) {
        if (auto chosen = platform::media::Image::decode(*imageData_); chosen.ok()) cell->setImage(*chosen.value);
        return cell;
    }
    // Shown until the stored picture arrives, and kept if there is none or the request fails,
    // since the callback changes the cell only when it gets an image.
    cell->setImage(ImageResources::imageNamed(kEmptyProfileImage));
    const auto weak = weakSelf();
    // Held weakly so that a slow request does not keep a cell alive after the table has let it go.
    std::weak_ptr<MyProfilePictureTableViewCell> weakCell = cell;
    toSave_.details.getImageWithCompletion(
        [weak, weakCell](const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
            auto self = weak.lock();
            auto shownCell = weakCell.lock();
            // A picture chosen meanwhile wins over the stored one arriving late.
            if (!self || !shownCell || !image || self->imageData_) return;
            shownCell->setImage(*image);
        });
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> MyProfileViewController::cellForRow(platform::ui::TableView& table,
                                                                                 platform::ui::IndexPath indexPath) {
    if (indexPath.section == Picture) return pictureCell(table);
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    MyUtils::resetCell(*cell);
    // Set for all the text rows first; the e-mail row takes it off again below, because tapping
    // that row does nothing.
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    const MyTD_User_Public_Details& details = toSave_.details;
    switch (indexPath.section) {
        case Name: showValue(*cell, details.firstname, "strlocProfileNamePlaceHolder"); break;
        case Surname: showValue(*cell, details.lastname, "strlocProfileSurnamePlaceHolder"); break;
        case Affiliation: showValue(*cell, details.affiliation, "strlocProfileAffiliationPlaceHolder"); break;
        case Specialization: {
            // The profile stores an identifier, while the row shows a name. A missing identifier
            // skips the lookup and becomes an empty name, which showValue turns into the grey
            // placeholder.
            const std::string name = MyUtils::isStringEmptyOrNull(details.specialization)
                                         ? std::string()
                                         : MyTandivo::specializationManager().getSpecializationNameWithId(details.specialization);
            showValue(*cell, name, "strlocProfileSpecializationPlaceHolder");
            break;
        }
        case City: showValue(*cell, details.city, "strlocProfileCityPlaceHolder"); break;
        // Reached for Info, the one section without a case of its own here.
        default:
            if (indexPath.row == 0) {
                cell->setMyLabelText(platform::format(kEmailRowFormat, {details.email}));
                cell->setAccessoryType(platform::ui::AccessoryType::None);
            } else {
                cell->setMyLabelText(kLogoutRowText);
                cell->myLabel()->setTextColor(platform::ui::Color::red());
            }
    }
    return cell;
}

void MyProfileViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    switch (indexPath.section) {
        case Picture: return choosePicture();
        case Name:
            return editText(&MyTD_User_Public_Details::firstname, false, "strlocProfileName", "strlocProfileNamePlaceHolder");
        case Surname:
            return editText(&MyTD_User_Public_Details::lastname, false, "strlocProfileSurname",
                            "strlocProfileSurnamePlaceHolder");
        case Affiliation:
            return editText(&MyTD_User_Public_Details::affiliation, true, "strlocProfileAffiliation",
                            "strlocProfileAffiliationPlaceHolder");
        case Specialization: return pickSpecialization();
        case City:
            return editText(&MyTD_User_Public_Details::city, false, "strlocProfileCity", "strlocProfileCityPlaceHolder");
        default:
            // Row 0, the e-mail, is deselected like the others and otherwise ignored.
            if (indexPath.row == 1) logout();
    }
}

// Edits one text field of the working copy. The pointer to member tells which, so one method
// serves first name, last name, affiliation and city. For the city, the editor opens with
// toSave_.details.city; if it hands back "Milan", that goes into the same field and the table
// reloads. currentUser_ is not touched, so isSomethingToSave now sees a difference.
void MyProfileViewController::editText(std::string MyTD_User_Public_Details::*field, bool multiLine,
                                       const char* titleKey, const char* pageTitleKey) {
    auto navigation = navigationController();
    if (!navigation) return;
    const std::string value = toSave_.details.*field;
    std::shared_ptr<TextEditorViewController> editor;
    // Affiliation is the field that asks for several lines. Both editors are handled as
    // TextEditorViewController from here on, so the callback and the push are written once.
    if (multiLine) {
        editor = ViewController::create<MyModifierStringViewController>(value, localizedString(titleKey),
                                                                        localizedString(pageTitleKey));
    } else {
        editor = ViewController::create<MyModifierStringOneLineViewController>(value, localizedString(titleKey),
                                                                               localizedString(pageTitleKey));
    }
    const auto weak = weakSelf();
    // field names a member and not an address inside toSave_, so it stays valid even when
    // initialize replaces toSave_ while the editor is open.
    editor->setSavedPressed([weak, field](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        self->toSave_.details.*field = text;
        self->tableView_->reloadData();
    });
    navigation->push(editor, true);
}

void MyProfileViewController::pickSpecialization() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto& specializations = MyTandivo::specializationManager();
    const std::string& current = toSave_.details.specialization;
    auto picker = ViewController::create<MyPickerStringMultiValueKeyViewController>(
        current.empty() ? std::vector<std::string>{} : std::vector<std::string>{current},
        specializations.getAllSpecializationIds(), specializations.getAllSpecializationNames(),
        localizedString("strlocProfileSpecializationPlaceHolder"), true);
    const auto weak = weakSelf();
    picker->setSavedPressed([weak](const std::vector<std::string>& selected) {
        auto self = weak.lock();
        if (!self) return;
        // Saving the picker with nothing checked keeps the former specialization; it can be
        // replaced here but not cleared. Single choice means that front is the whole answer.
        if (!selected.empty()) self->toSave_.details.specialization = selected.front();
        self->tableView_->reloadData();
    });
    navigation->push(picker, true);
}

void MyProfileViewController::choosePicture() {
    // Made on the first tap and kept in a member, so it lives on after this method returns and
    // later taps use the same one. Its callback captures the screen weakly because the screen owns
    // the chooser.
    if (!pictureChooser_) {
        pictureChooser_ = CircularPictureChooser::make([weak = weakSelf()](const platform::media::Image& image) {
            auto self = weak.lock();
            if (!self) return;
            self->saveImage(image);
            // The reload brings pictureCell back, which now finds imageData_ and shows the chosen
            // picture. After a failed redraw it shows the same picture as before.
            self->tableView_->reloadData();
        });
    }
    pictureChooser_->start(*this);
}

void MyProfileViewController::saveImage(const platform::media::Image& image) {
    auto pngs = CircularPictureChooser::pngsOf(image);
    if (!pngs) {
        platform::systemLog("MyProfileViewController: the cropped picture could not be redrawn; nothing to save");
        return;
    }
    // Picture and thumbnail are set together here and reset together in initialize, so they always
    // come from the same image. Changing one without the other would save a thumbnail that does
    // not match its picture.
    imageData_ = std::move(pngs->picture);
    thumbnailData_ = std::move(pngs->thumbnail);
}

void MyProfileViewController::onClick_RightButton() {
    platform::assertMainQueue("MyProfileViewController::onClick_RightButton");
    // Goes up before the manager is looked up, so each way out below has to take it down again:
    // the early return does so itself, and the callback does so after success and failure alike.
    overlay_.showHUD(*view(), localizedString("strlocSaving"));
    const auto weak = weakSelf();
    auto manager = MyTandivo::dataManager().userLoggedManager();
    if (!manager) {
        // Before the data layer started there is nobody to save for: the same answer as a failed save.
        showConnectionAlert();
        overlay_.hideHUD();
        return;
    }
    // Sends the whole set of details, changed or not. imageData_ and thumbnailData_ are empty
    // unless a new picture was chosen since the last initialize.
    manager->updateUserPublicDetails(
        toSave_.details, imageData_, thumbnailData_, [weak](const std::optional<platform::Error>& error) {
            auto self = weak.lock();
            if (!self) return;
            if (error) {
                // After a failure the working copy and the pending picture stay as they are, so
                // pressing Save again sends the same edits.
                showConnectionAlert();
            } else {
                ViewAdditions::alertWithTitle(localizedString("strlocAlertSuccessTitle"), localizedString("strlocSaveDone"));
                // Runs only on success, because it throws the edits away and reads the stored
                // profile anew. From then on back pops without asking.
                self->initialize();
            }
            self->overlay_.hideHUD();
        });
}

void MyProfileViewController::onClick_LeftButton() {
    auto navigation = navigationController();
    if (!navigation) return;
    if (!isSomethingToSave()) {
        navigation->pop(true);
        return;
    }
    // Nothing is popped here; with unsaved edits, what happens next is up to the alert, which gets
    // the navigation controller for that.
    ConfirmCloseAlert::present(navigation, nullptr);
}

// Pops the screen before the log-out starts. Unsaved edits live only in this object and are lost
// with it. The empty callback means that the outcome, error included, is not shown from here.
void MyProfileViewController::logout() {
    if (auto navigation = navigationController()) navigation->pop(true);
    MyTandivo::loginManager().logout([](const std::optional<platform::Error>&) {});
}

}  // namespace tandivo
