// The media picker as a member uses it: the chooser its mode opens at the first appearance only, the
// crop of a picture, a document and a movie, the preview row, the caption, confirm and back.
#include <gtest/gtest.h>

#include <fstream>

#include "messaging_ui/MyMediaPickerViewController.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageCenteredNoButtonTableViewCell.h"
#include "shell/ScreenHeader.h"
#include "tests/messaging_ui/media_viewer_fixture.h"
#include "tests/support/ui/text_shown.h"

namespace tandivo::test {
namespace {

using platform::media::Image;
using platform::ui::ImagePickerController;

// Each test opens one picker, or several in turn, and drives it through the robot. The picker
// member is the one opened last, which the row helpers read, while saved gathers every medium
// handed back across all of them.
class MyMediaPickerTest : public MediaViewerTest {
public:
    std::shared_ptr<MyMediaPickerViewController> open(std::function<std::shared_ptr<MyMediaPickerViewController>()> make) {
        picker = stack.push([&] {
            auto screen = make();
            // The callback is set while the screen is being made, before the stack shows it, so no
            // confirmation can be missed. It captures the fixture, which must therefore outlive
            // the screen.
            screen->setSavedPressed([this](MyTD_Media media) { saved.push_back(std::move(media)); });
            return screen;
        });
        return picker;
    }
    std::string rowText(int section, int row = 0) {
        // The marker text separates a row that is missing or of another class from a row whose
        // label is empty. Section 0 holds the choice of the medium and section 1 the caption.
        std::string text = "<no row>";
        robot.onMain([&] {
            picker->tableView()->layoutIfNeeded();
            if (auto cell = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(picker->tableView()->cellForRow({section, row}))) {
                text = cell->myLabel()->text();
            }
        });
        return text;
    }
    std::shared_ptr<ImageCenteredNoButtonTableViewCell> preview() {
        std::shared_ptr<ImageCenteredNoButtonTableViewCell> cell;
        robot.onMain([&] {
            picker->tableView()->layoutIfNeeded();
            // The preview is the second row of the first section and exists once a medium has been
            // chosen, so null here can also mean that nothing is selected.
            cell = std::dynamic_pointer_cast<ImageCenteredNoButtonTableViewCell>(picker->tableView()->cellForRow({0, 1}));
        });
        return cell;
    }
    int rows(int section) {
        int count = 0;
        robot.onMain([&] { count = picker->tableView()->numberOfRows(section); });
        return count;
    }
    // Whether an image picker is up, without asking the robot (which fails when none is).
    bool imagePickerShows() { return std::dynamic_pointer_cast<ImagePickerController>(presented()) != nullptr; }
    std::filesystem::path file(const std::string& name, const std::string& contents) {
        const auto path = folder.path() / name;
        // The temporary stream is closed at the end of the statement, so the picker finds a
        // complete file. Binary mode writes the contents unchanged, which matters for movies and
        // PDFs.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // A failed ASSERT in here leaves this helper and not the test that called it, so callers need
    // checks of their own on the outcome, such as the number of rows.
    void pickAndCropPicture(int width, int height) {
        ASSERT_TRUE(robot.pickImage(Image(width, height, platform::media::Rgba{0x20, 0x60, 0xA0, 0xFF})));
        auto crop = robot.cropScreen();
        ASSERT_TRUE(crop);
        EXPECT_EQ(crop->croppingStyle(), platform::ui::CropViewController::CroppingStyle::Default);
        // The crop is free: no square is forced, and the member can pick a ratio.
        EXPECT_FALSE(crop->squareAspectRatio());
        EXPECT_FALSE(crop->resetAspectRatioEnabled());
        EXPECT_FALSE(crop->aspectRatioPickerHidden());
        ASSERT_TRUE(robot.crop());
    }

    // The files lie in a folder owned by the fixture, so they remain readable until the test has
    // finished with the picker.
    TempFolder folder;
    std::shared_ptr<MyMediaPickerViewController> picker;
    std::vector<MyTD_Media> saved;
};

TEST_F(MyMediaPickerTest, TheModeSetsTheFirstAppearanceTitleConfirmAndBackRule) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<MyMediaPickerViewController>()> make;
        const char* title;
        const char* confirm;
        bool rightButton;
        bool opensLibrary;
    };
    MyTD_Media attachment;
    attachment.mediaId = "m7";
    attachment.caption = "Harbour";
    attachment.media_type = "IMAGE";
    attachment.setNewData(pngBytes(30, 20));
    attachment.setNewThumbnail(pngBytes(30, 20));
    // Only a picker made for a message opens its chooser unasked and has a button on the right.
    // For an attachment the member starts from the first row, and the title tells a new one from a
    // changed one.
    const Case cases[] = {
        {"message", [] { return MyMediaPickerViewController::initForMessage("IMAGE"); }, "Nuovo allegato", "Invia", true, true},
        {"new attachment", [] { return MyMediaPickerViewController::initWithMediaId("m1"); }, "Nuovo allegato", "Conferma",
         false, false},
        {"changed attachment", [&] { return MyMediaPickerViewController::initWithMedia(attachment); }, "Modifica allegato",
         "Conferma", false, false},
    };
    // All the pickers share one stack, so each round must end at the root again; a screen left
    // behind would spoil the next round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.make);
        EXPECT_EQ(imagePickerShows(), c.opensLibrary);
        if (c.opensLibrary) {
            // The robot is asked for the picker only in the mode that opens one, because asking
            // fails when none is up.
            EXPECT_EQ(robot.imagePicker()->sourceType(), ImagePickerController::SourceType::PhotoLibrary);
            ASSERT_TRUE(robot.cancelImagePicker());
            // Cancelling makes the picker's own screen appear a second time, which must not open
            // the chooser again.
            EXPECT_FALSE(imagePickerShows()) << "the chooser opens once only";
        }
        robot.onMain([&] {
            EXPECT_EQ(picker->header()->titleLabel()->text(), c.title);
            EXPECT_EQ(picker->confirmButton()->title(platform::ui::ControlState::Normal), c.confirm);
            EXPECT_EQ(picker->confirmButton()->cornerRadius(), 10);
            EXPECT_EQ(picker->rightButton() != nullptr, c.rightButton);
        });
        // Nothing chosen or changed: back leaves at once.
        ASSERT_TRUE(robot.tap("backButton"));
        EXPECT_EQ(robot.alert(), nullptr);
        EXPECT_EQ(stack.top(), stack.root);
    }
    // Opening and leaving is not confirming, so the callback has not run in any of the three
    // modes.
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(attachment.caption, "Harbour") << "the caller's record is not touched";
}

// The header's buttons as wide as their 15-point titles (9 points a character, 8 inside each edge): the
// back button 88, "Scegli un allegato" 178; the title takes the 93 points between them, 4 from each, on
// two lines of its 17-point font.
TEST_F(MyMediaPickerTest, TheHeadersButtonsFitTheirTitlesAndTheTitleTheRoomBetween) {
    open([] { return MyMediaPickerViewController::initForMessage("IMAGE"); });
    // The message mode puts the photo library over the screen at once, so it is cancelled before
    // the header is measured and drawn.
    ASSERT_TRUE(robot.cancelImagePicker());
    robot.onMain([&] {
        auto header = picker->header();
        header->layoutIfNeeded();
        // The back button ends at 4 + 88 = 92 and the right one starts at 193. With 4 points kept
        // from each, the title runs from 96 to 189, which is 93 wide.
        EXPECT_EQ(header->backButton()->frame(), (platform::ui::Rect{4, 20, 88, 44}));
        EXPECT_EQ(picker->rightButton()->frame(), (platform::ui::Rect{193, 20, 178, 44}));
        auto title = header->titleLabel();
        EXPECT_EQ(title->frame(), (platform::ui::Rect{96, 20, 93, 44}));
        // At the same 0.6 of the font size per character, the whole title needs 14 * 10.2 = 142.8
        // points and does not fit in 93, while its longer word needs 81.6 and does.
        EXPECT_EQ(title->textLayout().lineTexts(), (std::vector<std::string>{"Nuovo", "allegato"}));
        EXPECT_EQ(textCutProblem(*title, *header), "");
    });
    stack.snapshot("media_picker_header.png");
}

TEST_F(MyMediaPickerTest, APictureIsCroppedPreviewedCaptionedAndHandedBackOnce) {
    open([] { return MyMediaPickerViewController::initForMessage("IMAGE"); });
    EXPECT_EQ(rowText(0), "Scegli un allegato");
    pickAndCropPicture(3000, 2000);
    // The second row is the preview, which appears with the choice, and the first row now offers
    // to change the medium.
    ASSERT_EQ(rows(0), 2);
    EXPECT_EQ(rowText(0), "Cambia allegato");
    auto shown = preview();
    ASSERT_TRUE(shown);
    // The line under the preview shows the size of the chosen data, not the member's caption,
    // which has its own section.
    robot.onMain([&] { EXPECT_EQ(shown->labelCaption()->text(), picker->selection().media().data_size); });
    // A cropped picture brings no caption, so the row still shows its prompt. A document differs:
    // its file name becomes the caption.
    EXPECT_EQ(rowText(1), "Scrivi una didascalia");
    EXPECT_FALSE(imagePickerShows()) << "closing the crop screen opens nothing again";

    // The caption is typed on another screen, opened from its row, and comes back to the row only
    // when saved there.
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {1, 0}));
    ASSERT_TRUE(robot.paste("inputField", "Harbour"));
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(rowText(1), "Harbour");
    stack.snapshot("media-picker-filled.png");

    ASSERT_TRUE(robot.tap("confirmButton"));
    // Exactly one medium must arrive, and the check stops the test before saved[0] could read an
    // empty vector.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].media_type, "IMAGE");
    EXPECT_EQ(saved[0].caption, "Harbour");
    EXPECT_EQ(saved[0].thumbnail_width, 400);
    // The thumbnail is 400 wide and keeps the ratio of the crop: 2000 * 400 / 3000 = 266.67,
    // rounded to 267.
    EXPECT_EQ(saved[0].thumbnail_height, 267);
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(MyMediaPickerTest, ConfirmAndBackFollowWhatWasChosen) {
    open([] { return MyMediaPickerViewController::initForMessage("OTHER"); });
    ASSERT_TRUE(robot.documentPicker()) << "the document picker opens at once";
    ASSERT_TRUE(robot.cancelDocumentPicker());
    // With nothing chosen, confirming shows a message and leaves the picker open, as the steps
    // after it require.
    ASSERT_TRUE(robot.tap("confirmButton"));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Scegli prima un allegato.");
    // The button is found through the alert's own first action, so the test does not depend on its
    // wording.
    ASSERT_TRUE(robot.tapAlertButton(alert->actions().front().title));

    const auto pdf = pdfBytes(2);
    ASSERT_TRUE(robot.tap("rightButton"));
    ASSERT_TRUE(robot.tapAlertButton("Documento"));
    ASSERT_TRUE(robot.pickDocument(file("report.pdf", std::string(pdf.begin(), pdf.end()))));
    EXPECT_EQ(rowText(1), "report.pdf");

    // There is now something to lose, so back asks first. Cancelling the question keeps the picker
    // on top with its choice, and the second answer leaves without handing anything back.
    ASSERT_TRUE(robot.tap("backButton"));
    ASSERT_TRUE(robot.alert());
    EXPECT_EQ(robot.alert()->title(), "Non salvare");
    ASSERT_TRUE(robot.tapAlertButton("Annulla"));
    EXPECT_EQ(stack.top(), picker);
    ASSERT_TRUE(robot.tap("backButton"));
    ASSERT_TRUE(robot.tapAlertButton("Non salvare"));
    EXPECT_EQ(stack.top(), stack.root);
    EXPECT_TRUE(saved.empty());
}

TEST_F(MyMediaPickerTest, AnUnusableDocumentSaysSoAndKeepsThePreviousMedium) {
    open([] { return MyMediaPickerViewController::initWithMediaId("m1"); });
    // A picker for an attachment opens nothing by itself, so the choices are reached through its
    // first row.
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    pickAndCropPicture(40, 40);
    // This is a copy of the record, so the later comparison shows whether the failed choice
    // changed any part that equality looks at.
    const auto before = picker->selection().media();
    ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, 0}));
    ASSERT_TRUE(robot.tapAlertButton("Documento"));
    // The name ends in .png and the contents begin like one but break off, so the failure shows up
    // only when the picture is read.
    ASSERT_TRUE(robot.pickDocument(file("broken.png", "\x89PNG\r\n\x1a\n cut")));
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Questo documento non può essere allegato.");
    EXPECT_EQ(picker->selection().media(), before);
}

TEST_F(MyMediaPickerTest, WithoutACameraTheShotChoicesSaySoAndPresentNothing) {
    // This has to come before the picker is opened, because the shot is attempted at its first
    // appearance.
    robot.onMain([&] { application().setCameraAvailable(false); });
    // The second argument asks for a shot; without it the same kind opens the library, as the
    // movie test shows.
    open([] { return MyMediaPickerViewController::initForMessage("VIDEO", true); });
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Questo dispositivo non ha una fotocamera.");
    EXPECT_FALSE(imagePickerShows());
}

TEST_F(MyMediaPickerTest, AMovieFromTheLibraryGetsItsPoster) {
    open([] { return MyMediaPickerViewController::initForMessage("VIDEO"); });
    auto library = robot.imagePicker();
    ASSERT_TRUE(library);
    // The library offers movies alone here, so a member cannot pick a still picture for a video
    // message.
    EXPECT_EQ(library->mediaTypes(), std::vector<std::string>{platform::ui::PickedMedia::kMovieType});
    EXPECT_EQ(library->videoQuality(), ImagePickerController::VideoQuality::Low);
    ASSERT_TRUE(robot.pickMovie(file("clip.mov", makeMovie(640, 360))));
    EXPECT_EQ(picker->selection().media().media_type, "VIDEO");
    EXPECT_EQ(picker->selection().media().thumbnail_width, 400);
    // The poster keeps the ratio of the movie at a width of 400: 360 * 400 / 640 = 225.
    EXPECT_EQ(picker->selection().media().thumbnail_height, 225);
}

TEST_F(MyMediaPickerTest, AChangedAttachmentConfirmedUnchangedDoesNothing) {
    MyTD_Media attachment;
    attachment.caption = "Harbour";
    attachment.media_type = "IMAGE";
    attachment.setNewData(pngBytes(30, 20));
    attachment.setNewThumbnail(pngBytes(30, 20));
    open([&] { return MyMediaPickerViewController::initWithMedia(attachment); });
    // A medium is present, so the message about choosing one first does not appear, but it equals
    // the one passed in, so nothing is handed back and the picker stays open.
    ASSERT_TRUE(robot.tap("confirmButton"));
    EXPECT_EQ(robot.alert(), nullptr);
    EXPECT_EQ(stack.top(), picker);
    EXPECT_TRUE(saved.empty());
}

}  // namespace
}  // namespace tandivo::test
