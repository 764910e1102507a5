// The profile screen over a started data layer: its rows, edits through the editors and the picker into
// the working copy, back asking only when something is unsaved, the one save with its picture (cropped
// square, 800 × 800 and 200 × 200 PNGs), failures keeping the edits, and the log-out.
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/storage/server.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MyProfileViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using platform::media::Image;
using platform::media::Orientation;
using platform::media::Rgba;
using platform::ui::IndexPath;
using platform::ui::ViewController;
using Section = MyProfileViewController::Section;

// Pure colours that differ in two channels, so a pixel well inside either area can be compared for
// equality after the turn, the crop and the scaling.
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

// The constructor pushes the screen, so a test starts with it on top of the stack's root. Tests
// change the working copy through the rows, ask isSomethingToSave() whether it differs from what
// is saved, and read storedDetails() to see what reached the cloud. `profile` is a strong
// reference and keeps the screen alive after a pop until it is reassigned or reset.
class ProfileTest : public ProfileScreenTest {
public:
    ProfileTest() {
        profile = stack.push([] { return ViewController::create<MyProfileViewController>(); });
    }

    void tapRow(int section, int row = 0) { ASSERT_TRUE(robot.tapRow(profile->tableView(), {section, row})); }
    // Lays the table out before asking, so the cell belongs to the rows as they stand after an
    // edit. The result is null when the table gives no cell for that row.
    std::shared_ptr<platform::ui::TableViewCell> cell(int section, int row = 0) {
        std::shared_ptr<platform::ui::TableViewCell> shown;
        robot.onMain([&] {
            profile->tableView()->layoutIfNeeded();
            shown = profile->tableView()->cellForRow({section, row});
        });
        return shown;
    }
    // A missing row, or one with another kind of cell such as the picture row, gives "<no row>",
    // so a comparison fails with a readable text instead of a null access.
    std::string rowText(int section, int row = 0) {
        auto shown = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(cell(section, row));
        return shown ? shown->myLabel()->text() : "<no row>";
    }
    // Edits a text row in its editor: deletes, types, then saves.
    void edit(int section, int deleted, const std::string& typed) {
        // `deleted` has to match the length of the text now in the field for a full replacement: 5
        // for "Turin" or "Rossi", 3 for "Ana". With fewer, the rest of the old value would stay in
        // front of the pasted one. The last check makes sure the editor's save has returned to the
        // profile before the test goes on.
        tapRow(section);
        if (deleted) robot.deleteBackward("inputField", deleted);
        if (!typed.empty()) robot.paste("inputField", typed);
        ASSERT_TRUE(robot.tap("saveButton"));
        ASSERT_EQ(stack.top(), profile);
    }
    bool isSomethingToSave() {
        bool answer = false;
        robot.onMain([&] { answer = profile->isSomethingToSave(); });
        return answer;
    }
    // Read from the cloud and not from the screen, so an edit shows up here only once a save has
    // written it.
    nlohmann::json storedDetails() { return cloudValue("users/" + uid + "/public/details"); }
    // setRules gives back an error, hence the false check for success. Reads stay open and only
    // writes to the file storage are refused, for the rest of the test.
    void refuseUploads() {
        ASSERT_FALSE(world_.world().shared<platform::cloud::StorageServer>().setRules(
            nlohmann::json{{"rules", {{".read", true}, {".write", false}}}}));
    }
    // Picks a portrait camera shot (a 4000 × 3000 bitmap shown turned a quarter clockwise) whose top
    // right, as shown, is red, and crops it in the circular square guide.
    void pickAndCropCameraShot() {
        // The red block is painted in the bitmap's own top left, x 0 to 999 and y 0 to 499. A
        // quarter turn clockwise sends a stored (x, y) to (2999 - y, x), so as shown it covers x
        // 2500 to 2999 and y 0 to 999, the top right of a 3000 × 4000 picture.
        Image shot(4000, 3000, kBlue);
        for (int y = 0; y < 500; ++y) {
            for (int x = 0; x < 1000; ++x) shot.setPixel(x, y, kRed);
        }
        shot.setOrientation(Orientation::Right);
        tapRow(Section::Picture);
        ASSERT_TRUE(robot.pickImage(shot));
        // Picking an image leads on to the crop screen. Its square ratio is fixed, with neither a
        // reset nor a ratio picker to change it, which the square sizes checked after a save of
        // the picture rest on.
        auto crop = robot.cropScreen();
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->croppingStyle(), platform::ui::CropViewController::CroppingStyle::Circular);
        EXPECT_TRUE(crop->squareAspectRatio());
        EXPECT_FALSE(crop->resetAspectRatioEnabled());
        EXPECT_TRUE(crop->aspectRatioPickerHidden());
        ASSERT_TRUE(robot.crop());
    }

    std::shared_ptr<MyProfileViewController> profile;
};

TEST_F(ProfileTest, SevenSectionsShowTheStoredProfileAndTheEmailRowDoesNothing) {
    robot.onMain([&] { EXPECT_EQ(profile->tableView()->numberOfSections(), 7); });
    EXPECT_EQ(robot.find("pageTitle")->displayedText(), "Il mio profilo");
    EXPECT_EQ(rowText(Section::Name), "Ana");
    EXPECT_EQ(rowText(Section::Surname), "Rossi");
    EXPECT_EQ(rowText(Section::Affiliation), "Molinette");
    EXPECT_EQ(rowText(Section::Specialization), "Scegli la tua specializzazione") << "an id the table does not know";
    EXPECT_EQ(rowText(Section::City), "Turin");
    EXPECT_EQ(rowText(Section::Info, 0), "Email:\nana@example.com");
    // No chevron on the e-mail row, in keeping with the tap further down that opens nothing.
    EXPECT_EQ(cell(Section::Info, 0)->accessoryType(), platform::ui::AccessoryType::None);
    EXPECT_EQ(rowText(Section::Info, 1), "Logout");
    EXPECT_TRUE(robot.existsText("Tocca per scegliere una nuova foto"));
    stack.snapshot("profile-before.png");

    tapRow(Section::Info, 0);
    EXPECT_EQ(stack.top(), profile);
    EXPECT_EQ(robot.topScreen(), stack.navigation) << "nothing presented";
    EXPECT_FALSE(isSomethingToSave());
}

TEST_F(ProfileTest, AnUnsavedCityAsksOnBackAndASaveReachesTheCloud) {
    edit(Section::City, 5, "Milan");
    EXPECT_EQ(rowText(Section::City), "Milan");
    ASSERT_TRUE(robot.tap("backButton"));
    auto dialog = robot.alert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), "Non salvare");
    // "Annulla" stays on the screen; the dialog's other answer, "Non salvare", is the one that
    // leaves and is tried in the next test.
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));
    EXPECT_EQ(stack.top(), profile);
    EXPECT_EQ(rowText(Section::City), "Milan") << "cancel keeps the edit";

    ASSERT_TRUE(robot.tap("rightButton"));
    auto done = robot.alert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->message(), "Le modifiche sono state salvate.");
    // Checked while the alert is still up: by the time success is announced, the cloud already
    // holds the new city.
    EXPECT_EQ(storedDetails().value("city", ""), "Milan");
    ASSERT_TRUE(robot.tapAlertButton("Ok"));
    stack.snapshot("profile-after.png");
    // The saved values are now the ones the working copy is compared with, so the back tap below
    // has nothing to ask about.
    EXPECT_FALSE(isSomethingToSave());
    ASSERT_TRUE(robot.tap("backButton"));
    EXPECT_EQ(robot.alert(), nullptr) << "after a save, back leaves at once";
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(ProfileTest, ConfirmingTheDialogLeavesWithoutSaving) {
    edit(Section::City, 5, "Milan");
    ASSERT_TRUE(robot.tap("backButton"));
    ASSERT_TRUE(robot.tapAlertButton("Non salvare"));
    EXPECT_EQ(stack.top(), stack.root);
    EXPECT_EQ(storedDetails().value("city", ""), "Turin");
    // A new controller, because the popped one took its working copy with it; this one starts from
    // the stored details.
    profile = stack.push([] { return ViewController::create<MyProfileViewController>(); });
    EXPECT_EQ(rowText(Section::City), "Turin") << "the next visit shows the stored city";
}

TEST_F(ProfileTest, SavingWithNothingChangedStillSavesAndSaysSo) {
    // Saving does not depend on isSomethingToSave(): nothing was edited, yet the save runs, and
    // the stored first name comes through it unchanged.
    ASSERT_TRUE(robot.tap("rightButton"));
    auto done = robot.alert();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), "Fatto");
    EXPECT_EQ(storedDetails().value("firstname", ""), "Ana");
}

TEST_F(ProfileTest, TheCroppedPictureShowsAtOnceAndIsSavedAsTwoUprightPngs) {
    pickAndCropCameraShot();
    EXPECT_TRUE(isSomethingToSave());
    Image picture;
    Image thumbnail;
    robot.onMain([&] {
        ASSERT_TRUE(profile->imageData());
        ASSERT_TRUE(profile->thumbnailData());
        // The pending data is decoded again rather than inspected in memory, so the sizes,
        // orientation and pixels checked are those of the encoded files.
        picture = *Image::decode(*profile->imageData()).value;
        thumbnail = *Image::decode(*profile->thumbnailData()).value;
    });
    EXPECT_EQ(picture.width(), 800);
    EXPECT_EQ(picture.height(), 800);
    // Up means the turn has been worked into the pixels and no viewer has to apply it. Had the
    // turn been lost, the red would lie at the left and the pixel at (790, 10) would be blue.
    EXPECT_EQ(picture.orientation(), Orientation::Up);
    EXPECT_EQ(picture.pixel(790, 10), kRed) << "the shot's top right, as shown, stays at the top right";
    EXPECT_EQ(picture.pixel(10, 10), kBlue);
    EXPECT_EQ(picture.pixel(790, 790), kBlue);
    EXPECT_EQ(thumbnail.width(), 200);
    EXPECT_EQ(thumbnail.height(), 200);
    // The same corner at a quarter of the size: (197, 2) here corresponds to (788, 8) in the large
    // picture.
    EXPECT_EQ(thumbnail.pixel(197, 2), kRed);

    auto row = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(cell(Section::Picture));
    ASSERT_TRUE(row);
    robot.onMain([&] {
        ASSERT_TRUE(row->pictureView()->image());
        EXPECT_EQ(row->pictureView()->image()->width(), 800) << "the new picture before any save";
        // Half the width as radius turns the square view into a circle, and clipping is needed as
        // well, or the image's corners would still be drawn outside it.
        EXPECT_EQ(row->pictureView()->cornerRadius(), row->pictureView()->frame().width() / 2) << "a circle";
        EXPECT_TRUE(row->pictureView()->clipsToBounds());
        EXPECT_EQ(row->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator) << "the row keeps its chevron";
    });

    ASSERT_TRUE(robot.tap("rightButton"));
    EXPECT_EQ(robot.alert()->message(), "Le modifiche sono state salvate.");
    // The empty default makes a missing key and an empty address count alike, and either fails the
    // check.
    EXPECT_NE(storedDetails().value("image_url", ""), "");
    EXPECT_NE(storedDetails().value("thumbnail_url", ""), "");
    // A successful save also clears the pending picture, otherwise back would still ask.
    EXPECT_FALSE(isSomethingToSave());
}

TEST_F(ProfileTest, CancellingTheCropLeavesTheOldPictureAndNothingToSave) {
    tapRow(Section::Picture);
    ASSERT_TRUE(robot.pickImage(Image(40, 30, kBlue)));
    ASSERT_TRUE(robot.cancelCrop());
    // Cancelling the crop closes the image picker too: the user lands on the profile, not on the
    // list of photos.
    EXPECT_EQ(robot.topScreen(), stack.navigation);
    EXPECT_FALSE(isSomethingToSave());
    auto row = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(cell(Section::Picture));
    robot.onMain([&] { EXPECT_EQ(row->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator); });

    // The second round gives up one step earlier, in the image picker, before any crop screen
    // appears.
    tapRow(Section::Picture);
    ASSERT_TRUE(robot.cancelImagePicker());
    EXPECT_EQ(robot.topScreen(), stack.navigation);
    EXPECT_FALSE(isSomethingToSave());
}

TEST_F(ProfileTest, ARefusedUploadShowsTheErrorAndKeepsThePictureForAnotherTry) {
    pickAndCropCameraShot();
    refuseUploads();
    // A text edit goes along with the picture, so the refused upload happens in a save that
    // carries both.
    edit(Section::City, 5, "Milan");
    ASSERT_TRUE(robot.tap("rightButton"));
    auto failed = robot.alert();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title(), platform::localizedString("strlocAlertErrorTitle"));
    EXPECT_EQ(failed->message(), platform::localizedString("strlocErrorConnection"));
    ASSERT_TRUE(robot.tapAlertButton("Ok"));
    EXPECT_TRUE(isSomethingToSave()) << "the picture is still pending";
    // The edited city alone could make the check above true, so the pending picture is looked at
    // directly.
    robot.onMain([&] { EXPECT_TRUE(profile->imageData()); });
    // The overlay may be gone or merely hidden; asking whether it exists first avoids calling a
    // method on a view that is not there.
    EXPECT_FALSE(robot.exists("progressOverlay") && robot.find("progressOverlay")->isVisibleInTree());
    EXPECT_EQ(storedDetails().value("image_url", ""), "");
}

TEST_F(ProfileTest, LongValuesWrapAndEmptiedOnesShowTheirPlaceholder) {
    // One word without spaces, so the label can wrap it only by breaking inside the word. At 10.2
    // points a letter it is 612 points long, which takes two lines of about 320.
    const std::string longName(60, 'W');
    edit(Section::Surname, 5, longName);
    // Deletes the three letters of "Ana" and pastes nothing, so the editor saves an empty value.
    edit(Section::Name, 3, "");
    EXPECT_EQ(rowText(Section::Surname), longName);
    EXPECT_EQ(rowText(Section::Name), "Il tuo nome");
    double nameHeight = 0;
    double surnameHeight = 0;
    robot.onMain([&] {
        nameHeight = profile->tableView()->rectForRow({Section::Name, 0}).height();
        surnameHeight = profile->tableView()->rectForRow({Section::Surname, 0}).height();
        // cell() calls onMain from inside this onMain block, so the helper relies on nested calls
        // running in place.
        auto label = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(cell(Section::Surname))->myLabel();
        EXPECT_GT(label->textLayout().lines.size(), 1u);
        const auto layout = label->textLayout();
        EXPECT_EQ(layout.lines.size(), 2u) << "60 characters of 10.2 points in a label about 320 points wide";
        // The row's height is worked out from the text: the height of its lines plus the padding
        // above and below. The one-line placeholder row stays at the minimum height instead.
        EXPECT_DOUBLE_EQ(surnameHeight, layout.size.height + 2 * platform::ui::TableViewCell::kPadding);
        EXPECT_EQ(nameHeight, platform::ui::TableViewCell::kMinimumHeight);
    });
    EXPECT_GT(surnameHeight, nameHeight) << "the row grows with its lines";
    EXPECT_TRUE(isSomethingToSave()) << "an emptied field counts as a change";
    // A placeholder reads grey, a value black; the same row filled again is black again.
    const auto colourOf = [&](int section) {
        platform::ui::Color colour;
        robot.onMain([&] {
            colour = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(cell(section))->myLabel()->textColor();
        });
        return colour;
    };
    EXPECT_EQ(colourOf(Section::Name), platform::ui::Color::gray());
    EXPECT_EQ(colourOf(Section::Surname), platform::ui::Color::black());
    stack.snapshot("profile-long-and-empty.png");
    // Nothing to delete, as the field was emptied above. The row has to take its colour anew on
    // each fill, or it would keep the placeholder's grey.
    edit(Section::Name, 0, "Ana");
    EXPECT_EQ(colourOf(Section::Name), platform::ui::Color::black());
}

TEST_F(ProfileTest, TheSpecializationPickerSavedWithItsOnlyMarkRemovedChangesNothing) {
    tapRow(Section::Specialization);
    // The stored id is not in the table, so the picker opens without a mark and the first tap on
    // row 0 sets one.
    auto picker = std::dynamic_pointer_cast<MyPickerStringMultiValueKeyViewController>(stack.top());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(rowText(Section::Specialization), "Tutte");
    // toSave() is the working copy; nothing has been sent to the cloud in this test.
    robot.onMain([&] { EXPECT_EQ(profile->toSave().details.specialization, "GENERIC_ID"); });

    tapRow(Section::Specialization);
    picker = std::dynamic_pointer_cast<MyPickerStringMultiValueKeyViewController>(stack.top());
    // Row 0 is marked this time, so the tap leaves no choice and the picker hands back an empty
    // list. The profile ignores an empty list and keeps the id it had.
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));  // unticks it
    ASSERT_TRUE(robot.tap("saveButton"));
    robot.onMain([&] { EXPECT_EQ(profile->toSave().details.specialization, "GENERIC_ID"); });
}

TEST_F(ProfileTest, LogOutPopsFirstAsksNothingAndPostsLoggedOut) {
    // An unsaved edit is made on purpose: on back it would bring up the dialog, and the log-out
    // must not.
    edit(Section::City, 5, "Milan");
    tapRow(Section::Info, 1);
    EXPECT_EQ(robot.alert(), nullptr);
    EXPECT_EQ(stack.top(), stack.root);
    ASSERT_FALSE(loginEvents().empty());
    EXPECT_EQ(loginEvents().back(), MyTD_EVENT_LOGGED_OUT);
}

TEST_F(ProfileTest, ASaveAnsweredAfterTheScreenIsGoneDoesNothing) {
    edit(Section::City, 5, "Milan");
    std::weak_ptr<MyProfileViewController> gone = profile;
    // The save and the removal share one main-thread block, so no answer from the cloud can be
    // handled on that thread between them.
    robot.onMain([&] {
        profile->onClick_RightButton();
        stack.navigation->setViewControllers({stack.root}, false);
    });
    // The fixture's own reference has to go before the drain, or the screen would still be alive
    // when the answer arrives and the test would prove nothing.
    profile.reset();
    robot.drain();
    EXPECT_TRUE(gone.expired()) << "the stack let the screen go before the cloud answered";
    EXPECT_EQ(robot.alert(), nullptr) << "no alert for a screen that is gone";
    EXPECT_EQ(storedDetails().value("city", ""), "Milan") << "the save itself goes on";
}

}  // namespace
}  // namespace tandivo::test
