// The recording stand-ins a test plays the user of: the PDF document viewer, the document picker and its
// copies, the mail composer, the image picker's camera and movies, and the player; each drawn as a member
// sees it there.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/files.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/mail_compose_view_controller.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "platform/ui/player_view_controller.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/window.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using platform::media::Rgba;

// A screen that presents whatever the test hands it and hears every stand-in's delegate questions.
class HostScreen : public ViewController,
                   public PdfDocumentViewControllerDelegate,
                   public DocumentPickerDelegate,
                   public MailComposeDelegate,
                   public ImagePickerDelegate {
public:
    // One entry per delegate call, in the order they come. Tests compare the whole list, so a call
    // made twice fails as well.
    std::vector<std::string> heard;
    std::vector<PickedDocument> picked;
    // Counts completions, not attempts: a presentation the application refuses leaves it as it
    // was.
    int presented = 0;

    // The completion holds the host weakly, so a presentation under way does not keep the screen
    // alive; if the host has gone by then, nothing is counted. shared_from_this() needs the host
    // to be owned by a shared pointer, as ViewController::create gives it.
    void show(std::shared_ptr<ViewController> screen) {
        std::weak_ptr<HostScreen> weak = std::static_pointer_cast<HostScreen>(shared_from_this());
        present(std::move(screen), true, [weak] {
            if (auto self = weak.lock()) ++self->presented;
        });
    }
    // The viewer only asks to be closed. Dismissing it is the delegate's part, and without this
    // line it would stay on top.
    void dismissDocumentViewer(PdfDocumentViewController& viewer) override {
        heard.push_back("close viewer");
        viewer.dismiss(true);
    }
    // Unlike the other answers here, this one dismisses nothing, because the document picker
    // closes itself after a pick.
    void didPickDocuments(DocumentPickerViewController&, const std::vector<PickedDocument>& documents) override {
        heard.push_back("picked");
        picked.insert(picked.end(), documents.begin(), documents.end());
    }
    void wasCancelled(DocumentPickerViewController&) override { heard.push_back("cancelled"); }
    // Notes the type and the path, such as "public.movie /tmp/clip.mov", or "no file" when the
    // media has no path, and then closes the picker itself.
    void didFinishPicking(ImagePickerController& picker, const PickedMedia& media) override {
        heard.push_back(media.mediaType + " " + media.mediaPath.value_or("no file"));
        picker.dismiss(true);
    }
    // The result is used as an index, so the names must stay in the order of the MailComposeResult
    // values. After noting the call it passes it on to the delegate's own didFinish, so that
    // listening does not replace the default handling.
    void didFinish(MailComposeViewController& composer, MailComposeResult result, const platform::OptionalError& error) override {
        static constexpr const char* kNames[] = {"cancelled", "saved", "sent", "failed"};
        heard.push_back(std::string("mail ") + kNames[static_cast<int>(result)] + (error ? " with error" : ""));
        MailComposeDelegate::didFinish(composer, result, error);
    }
};

class PickersAndViewersTest : public UiTest {
public:
    void SetUp() override { host = showAsRoot<HostScreen>(); }
    // Creates a screen on the main thread. The lambda takes the arguments by reference, which
    // works because onMain has finished before make() returns.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> made;
        onMain([&] { made = ViewController::create<T>(std::forward<Args>(args)...); });
        return made;
    }
    // Goes through the host's show(), so that the host counts the completion, and drains until the
    // presentation has ended or been refused.
    void present(const std::shared_ptr<ViewController>& screen) {
        onMain([&] { host->show(screen); });
        robot.drain();
    }
    // The text lines of the screen on top. The list is also empty when that screen's view is not a
    // StandInPanel, so an empty result alone does not prove that a panel is there.
    std::vector<std::string> panelLines() {
        auto top = robot.topScreen();
        std::vector<std::string> lines;
        onMain([&] {
            if (auto panel = std::dynamic_pointer_cast<StandInPanel>(top->view())) lines = panel->lines();
        });
        return lines;
    }
    // Makes the folders in between and writes in binary mode, so the bytes land unchanged. The
    // stream is a temporary that closes at the end of its statement, so the file is complete when
    // its path is returned.
    std::filesystem::path write(const std::string& name, const std::string& contents) {
        const auto path = folder.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // The reason of the latest refusal, or an empty text when nothing was refused.
    std::string lastRefusal() {
        std::string reason;
        onMain([&] { reason = application().refusals().empty() ? "" : application().refusals().back().reason; });
        return reason;
    }

    TempFolder folder;
    std::shared_ptr<HostScreen> host;
};

TEST_F(PickersAndViewersTest, AThreePagePdfOpensWithItsPageCountAndDoneAsksToClose) {
    // Page n has a black band n × 50 points high at its top.
    const auto file = write("minutes.pdf", makePdf({"0 0 0 rg 0 250 200 50 re f\n", "0 0 0 rg 0 200 200 100 re f\n",
                                                    "0 0 0 rg 0 150 200 150 re f\n"}));
    auto viewer = make<PdfDocumentViewController>(file);
    // The error and the page count are known as soon as the viewer is created, before it is
    // presented.
    onMain([&] {
        EXPECT_EQ(viewer->error(), std::nullopt);
        EXPECT_EQ(viewer->pageCount(), 3);
        viewer->setDelegate(host);
    });
    present(viewer);
    EXPECT_EQ(host->presented, 1);
    // The file is a temporary copy: its name is no caption.
    EXPECT_EQ(panelLines(), (std::vector<std::string>{"Page 1 of 3"}));
    auto page = robot.find<ImageView>("documentPage");
    ASSERT_NE(page, nullptr);
    onMain([&] {
        ASSERT_TRUE(page->image().has_value());
        const auto& image = *page->image();
        // Fitted to its view: the band is the top sixth of the drawn page, white below it.
        const Rect drawn = page->imageRect();
        // Image pixels per point of the view. It turns positions inside imageRect(), which are in
        // points, into pixel rows.
        const double perPoint = image.width() / page->frame().width();
        // Takes y as a fraction of the drawn page's height and reads the pixel there in the middle
        // column.
        const auto at = [&](double y) {
            return image.pixel(image.width() / 2, static_cast<int>((drawn.minY() + y * drawn.height()) * perPoint));
        };
        // The first page's band covers 50 of 300 points, down to about 0.17 of the height: 0.05
        // lies inside it and 0.3 below it.
        EXPECT_EQ(at(0.05), (Rgba{0, 0, 0, 0xFF}));
        EXPECT_EQ(at(0.3), (Rgba{0xFF, 0xFF, 0xFF, 0xFF}));
        // Pages count from 0 here, so 2 is the last of three and the caption reads "Page 3 of 3".
        viewer->showPage(2);
        viewer->showPage(3);
        EXPECT_EQ(viewer->currentPage(), 2) << "a page past the end is ignored";
    });
    EXPECT_EQ(panelLines(), (std::vector<std::string>{"Page 3 of 3"}));
    robot.picture("pdf_viewer_page_3_of_3");

    // Done does not close the viewer by itself: it asks the delegate, and the host notes the
    // request and dismisses it.
    ASSERT_TRUE(robot.tap("documentDone"));
    EXPECT_EQ(host->heard, (std::vector<std::string>{"close viewer"}));
    EXPECT_EQ(robot.topScreen(), host);
}

TEST_F(PickersAndViewersTest, AFileThatIsNoPdfIsAnErrorAndAnEmptyPanelSayingSo) {
    // The first file starts like a PDF but has nothing after its header; the second is only the
    // signature of a PNG under a .pdf name. Neither the header nor the extension is enough.
    for (const auto& [name, contents] : {std::pair<std::string, std::string>{"broken.pdf", "%PDF-1.4\nnothing else"},
                                         {"photo.pdf", std::string("\x89PNG\r\n\x1a\n", 8)}}) {
        SCOPED_TRACE(name);
        auto viewer = make<PdfDocumentViewController>(write(name, contents));
        onMain([&] {
            EXPECT_NE(viewer->error(), std::nullopt);
            EXPECT_EQ(viewer->pageCount(), 0);
        });
        // A viewer with an error can still be presented, and its panel then carries the message.
        present(viewer);
        const auto lines = panelLines();
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], "This document cannot be opened");
        auto page = robot.find<ImageView>("documentPage");
        ASSERT_NE(page, nullptr);
        onMain([&] { EXPECT_FALSE(page->image().has_value()); });
        robot.picture("pdf_viewer_" + name);
        // Closed without animation and drained, so that the host is free to present the next
        // viewer.
        onMain([&] { viewer->dismiss(false); });
        robot.drain();
    }
    // A file that does not exist gives an error at creation too; this viewer is never presented.
    auto missing = make<PdfDocumentViewController>(folder.path() / "missing.pdf");
    onMain([&] { EXPECT_NE(missing->error(), std::nullopt); });
}

TEST_F(PickersAndViewersTest, APickedDocumentArrivesAsACopyUnderAPlainName) {
    // 4 × 4 pixels of 4 bytes make the 64 values.
    auto picture = platform::media::Image(4, 4, std::vector<uint8_t>(64, 0x80)).encodePng();
    ASSERT_TRUE(picture.ok());
    // A folder with a space, leading dots and a capital extension: none of it may reach the name
    // of the copy.
    const auto png = folder.path() / "camera roll" / "..holiday photo.PNG";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_EQ(platform::writeFileAtomically(png, *picture.value), std::nullopt);
    const std::vector<std::string> types = {DocumentPickerViewController::kPdfType, DocumentPickerViewController::kJpegType,
                                            DocumentPickerViewController::kPngType, DocumentPickerViewController::kBmpType};
    auto picker = make<DocumentPickerViewController>(types, DocumentPickerViewController::Mode::Import);
    onMain([&] { picker->setDelegate(host); });
    present(picker);
    EXPECT_EQ(panelLines(), (std::vector<std::string>{"Import a copy", "com.adobe.pdf, public.jpeg, public.png,", "com.microsoft.bmp",
                                                      "One file"}));
    robot.picture("document_picker");

    const auto copy = robot.pickDocument(png);
    ASSERT_TRUE(copy.has_value());
    const auto temporary = device.temporaryFolder();
    // The copy is named by a number and the extension in small letters, so ".PNG" becomes
    // "document-1.png".
    EXPECT_EQ(copy->path, temporary / "document-1.png");
    EXPECT_EQ(copy->originalName, "..holiday photo.PNG") << "the original name is only text for a caption";
    EXPECT_EQ(platform::readFile(copy->path), platform::readFile(png));
    EXPECT_EQ(host->heard, (std::vector<std::string>{"picked"}));
    EXPECT_EQ(host->picked, (std::vector<PickedDocument>{*copy}));
    EXPECT_EQ(robot.topScreen(), host) << "the picker closed itself";

    // A second pick never overwrites the first copy; extensions that are not plain are not kept.
    struct Case {
        std::filesystem::path file;
        std::string copy;
    };
    // The order matters. The picture finds document-1.png taken and becomes document-2.png. "p d
    // f" is dropped for its spaces, which leaves "document-1", still free because the earlier
    // copies have an extension. The overlong extension is dropped as well, and with "document-1"
    // now taken the copy is "document-2".
    for (const Case& c : {Case{png, "document-2.png"}, Case{write("report.p d f", "%PDF"), "document-1"},
                          Case{write("a.verylongextension", "x"), "document-2"}}) {
        // With no types listed, the picker takes each of these files whatever its extension.
        auto again = make<DocumentPickerViewController>(std::vector<std::string>{}, DocumentPickerViewController::Mode::Import);
        present(again);
        const auto next = robot.pickDocument(c.file);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->path, temporary / c.copy);
    }
    EXPECT_EQ(platform::readFile(copy->path), platform::readFile(png)) << "the first copy is untouched";
}

TEST_F(PickersAndViewersTest, TheDocumentPickerRefusesWhatItDoesNotOfferAndCanBeCancelled) {
    auto picker = make<DocumentPickerViewController>(std::vector<std::string>{DocumentPickerViewController::kPdfType},
                                                     DocumentPickerViewController::Mode::Import);
    onMain([&] { picker->setDelegate(host); });
    present(picker);
    // The first file exists but is not of the offered type; the second has the right extension but
    // does not exist.
    for (const auto& file : {write("notes.txt", "text"), folder.path() / "missing.pdf"}) {
        platform::Result<PickedDocument> picked;
        // Calls the picker directly, so that the refusal comes back as a result the test can look
        // at.
        onMain([&] { picked = picker->userPicks(file); });
        robot.drain();
        EXPECT_FALSE(picked.ok()) << file;
    }
    // A refused pick is not reported to the delegate, neither as picked nor as cancelled.
    EXPECT_TRUE(host->heard.empty());
    EXPECT_EQ(robot.topScreen(), picker) << "the picker stays open";
    ASSERT_TRUE(robot.cancelDocumentPicker());
    EXPECT_EQ(host->heard, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(robot.topScreen(), host);
}

TEST_F(PickersAndViewersTest, AMailComposerNeedsADeviceThatCanSendMail) {
    // The switch belongs to the application, and the composer can still be created with it off:
    // what is refused is the presentation.
    onMain([&] { application().setCanSendMail(false); });
    auto refused = make<MailComposeViewController>();
    onMain([&] { EXPECT_FALSE(MailComposeViewController::canSendMail()); });
    present(refused);
    EXPECT_EQ(host->presented, 0) << "the completion is never called";
    EXPECT_EQ(lastRefusal(), "this device cannot send mail");
    EXPECT_EQ(robot.topScreen(), host);

    onMain([&] { application().setCanSendMail(true); });
    auto composer = make<MailComposeViewController>();
    onMain([&] {
        composer->setToRecipients({"board@example.org", "help@example.org"});
        composer->setSubject("Minutes");
        composer->setMessageBody("<p>Attached.</p>", true);
        composer->setMailComposeDelegate(host);
    });
    present(composer);
    // The refused composer was never counted, so this is the first completion.
    EXPECT_EQ(host->presented, 1);
    EXPECT_EQ(panelLines()[0], "To: board@example.org, help@example.org");
    robot.picture("mail_composer");
    ASSERT_TRUE(robot.tap("mailSend"));
    EXPECT_EQ(host->heard, (std::vector<std::string>{"mail sent"}));
    EXPECT_EQ(robot.topScreen(), host);

    // A new composer for the second round, since the first was dismissed by sending.
    auto cancelled = make<MailComposeViewController>();
    onMain([&] { cancelled->setMailComposeDelegate(host); });
    present(cancelled);
    ASSERT_TRUE(robot.tap("mailCancel"));
    // The list was not cleared, so the first composer's entry still stands before this one.
    EXPECT_EQ(host->heard, (std::vector<std::string>{"mail sent", "mail cancelled"}));
    EXPECT_EQ(robot.topScreen(), host);
}

TEST_F(PickersAndViewersTest, TheCameraNeedsADeviceWithACameraAndMoviesKeepTheirQuality) {
    onMain([&] { application().setCameraAvailable(false); });
    auto camera = make<ImagePickerController>();
    onMain([&] {
        camera->setSourceType(ImagePickerController::SourceType::Camera);
        EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
        // Only the camera depends on the switch; the photo library stays available without it.
        EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::PhotoLibrary));
    });
    present(camera);
    EXPECT_EQ(host->presented, 0);
    EXPECT_EQ(lastRefusal(), "this device has no camera");

    auto movies = make<ImagePickerController>();
    onMain([&] {
        movies->setMediaTypes({PickedMedia::kMovieType});
        movies->setVideoQuality(ImagePickerController::VideoQuality::Low);
        movies->setDelegate(host);
    });
    present(movies);
    EXPECT_EQ(host->presented, 1);
    // The quality set before presenting is still there afterwards.
    onMain([&] { EXPECT_EQ(movies->videoQuality(), ImagePickerController::VideoQuality::Low); });
    EXPECT_EQ(panelLines(), std::vector<std::string>{}) << "a type id means nothing to a member";
    EXPECT_TRUE(robot.find("photoGrid"));
    robot.picture("movie_picker");
    // No such file is written by the test: the path reaches the delegate just as it was given.
    ASSERT_TRUE(robot.pickMovie("/tmp/clip.mov"));
    EXPECT_EQ(host->heard, (std::vector<std::string>{"public.movie /tmp/clip.mov"}));
    EXPECT_EQ(robot.topScreen(), host);
}

// Shown inside another screen (a video behind it), a player has nothing to close and no bar: no Done, no
// title for the screen's own views to stand over.
TEST_F(PickersAndViewersTest, APlayerInsideAnotherScreenHasNoDone) {
    auto player = make<PlayerViewController>((folder.path() / "clip.mp4").string());
    onMain([&] {
        host->view()->addSubview(player->view());
        player->view()->setFrame({0, 100, 375, 200});
    });
    robot.drain();
    onMain([&] {
        application().layoutNow();
        // The views exist in either case and are only hidden, so they are looked up through the
        // player's own view.
        EXPECT_TRUE(player->view()->viewWithIdentifier("playerDone")->hidden());
        EXPECT_TRUE(player->view()->viewWithIdentifier("standInTitle")->hidden());
    });
}

TEST_F(PickersAndViewersTest, ThePlayerPlaysItsFileUntilDone) {
    auto player = make<PlayerViewController>((folder.path() / "clip.mp4").string());
    present(player);
    onMain([&] { player->play(); });
    // A video frame with its controls, never the file's path.
    EXPECT_EQ(panelLines(), std::vector<std::string>{});
    auto control = robot.find<Button>("playerPlayPause");
    ASSERT_TRUE(control);
    onMain([&] {
        // While the film plays, the button shows two bars for pause; once paused it shows the
        // triangle for play.
        EXPECT_EQ(control->currentTitle(), "\u275A\u275A");
        // A 16:9 frame as wide as the screen is 375 × 9 / 16 = 210.9375 points high, and centred
        // on 667 points it starts at 228.03125.
        EXPECT_EQ(robot.find("playerFrame")->frame(), (Rect{0, (667 - 210.9375) / 2, 375, 210.9375}));
        EXPECT_FALSE(player->view()->viewWithIdentifier("standInTitle")->hidden()) << "a presented player has its title";
    });
    robot.picture("player");
    ASSERT_TRUE(robot.tap("playerPlayPause"));
    onMain([&] {
        EXPECT_FALSE(player->playing());
        EXPECT_EQ(control->currentTitle(), "\u25B6");
    });
    ASSERT_TRUE(robot.tap("playerDone"));
    onMain([&] { EXPECT_FALSE(player->playing()); });
    EXPECT_EQ(robot.topScreen(), host);
}

}  // namespace
}  // namespace tandivo::test
