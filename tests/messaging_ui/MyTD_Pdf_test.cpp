/*
 * Follows a PDF from its source to the screen and back: a holder picks a resource, an address or
 * bytes, a copy is written to the documents folder, and a reader presents the document viewer on
 * top of itself. Tests start a show, drain the queued work, then read the completion's answers,
 * the two presented layers and the folder's contents. The copy lives as long as its reader, so a
 * test that expects an empty folder must first drop its own references to that reader. Document
 * holders are covered too, for which types open and for their previews.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/MyTD_Utils.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "messaging_ui/MyTD_Document.h"
#include "messaging_ui/MyTD_Pdf.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_bundle.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/pdf_document_view_controller.h"
#include "tests/messaging_ui/media_viewer_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::PdfDocumentViewController;

// Everything a show's completion heard.
struct Answers {
    // Counts the calls instead of noting that one came, so a completion that runs twice fails a
    // test just as one that never runs. The error is the one from the latest call.
    int calls = 0;
    std::optional<platform::Error> error;
};

class MyTD_PdfTest : public MediaViewerTest {
public:
    // Shows holder from the root screen and lets everything settle.
    Answers show(const MyTD_Pdf& holder) {
        Answers answers;
        onMain([&] {
            // The completion writes into a local of show through a reference, so it has to run
            // before show returns; the drain below gives it the time to. The caller then gets a
            // plain copy.
            holder.showPdf(*stack.root, "id", [&answers](const std::optional<platform::Error>& error) {
                ++answers.calls;
                answers.error = error;
            });
        });
        robot.drain();
        return answers;
    }
    std::shared_ptr<MyPdfReaderViewController> reader() {
        return std::dynamic_pointer_cast<MyPdfReaderViewController>(presented());
    }
    std::shared_ptr<PdfDocumentViewController> documentViewer() {
        // Looks one layer further than reader(): the root presents the reader, and the reader
        // presents the viewer. Answers nullptr when there is no reader, or when the reader
        // presents something other than a document viewer, as it does with its placeholder.
        auto shown = reader();
        std::shared_ptr<PdfDocumentViewController> viewer;
        if (shown) onMain([&] { viewer = std::dynamic_pointer_cast<PdfDocumentViewController>(shown->presentedViewController()); });
        return viewer;
    }
    // The phone's time in milliseconds, as the copies are named.
    std::string now() {
        std::string text;
        onMain([&] { text = MyTD_Utils::getCurrentTimestampString(); });
        return text;
    }
};

TEST_F(MyTD_PdfTest, AThreePageDocumentOpensInTheViewerAndDoneClosesBothAndRemovesTheCopy) {
    // Goes in through the document holder, whose type decides whether it opens, where most tests
    // here call the PDF holder directly.
    MyTD_Document document("PDF");
    document.setFromData(pdfBytes(3));
    onMain([&] { document.showDocument(*stack.root); });
    robot.drain();
    auto shown = reader();
    ASSERT_TRUE(shown);
    auto viewer = documentViewer();
    ASSERT_TRUE(viewer);
    stack.snapshot("pdf-viewer.png");
    EXPECT_EQ(viewer->pageCount(), 3);
    EXPECT_EQ(viewer->modalTransitionStyle(), platform::ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_EQ(viewer->modalPresentationStyle(), platform::ui::ModalPresentationStyle::FullScreen);
    // The viewer holds its origin weakly, so it has to be locked before comparing it with the root
    // screen.
    EXPECT_EQ(viewer->document().originController.lock(), stack.root);
    EXPECT_EQ(viewer->file(), shown->targetPath());
    EXPECT_FALSE(shown->toLoad());
    EXPECT_EQ(documents(), std::vector<std::string>{shown->targetPath().filename().string()});
    // Equal only while the phone's clock has not moved since the copy was named, because now()
    // reads the time afresh.
    EXPECT_EQ(shown->targetPath().filename().string(), now() + ".pdf");

    // Lets go of the test's own references before Done is tapped. A reader still held here would
    // keep its copy, and the folder would not be empty below.
    shown.reset();
    viewer.reset();
    ASSERT_TRUE(robot.tap("documentDone"));
    robot.drain();
    EXPECT_FALSE(presented());
    EXPECT_TRUE(documents().empty());
    onMain([&] { EXPECT_TRUE(application().refusals().empty()); });
}

TEST_F(MyTD_PdfTest, TwoDocumentsOpenedInTheSameMillisecondUseTwoFiles) {
    // The first reader is still held (its copy kept) while the second document opens.
    std::vector<std::shared_ptr<MyPdfReaderViewController>> readers;
    // Each pass keeps its reader in the vector before closing it, so the first copy is still on
    // disk when the second is named. The page counts 1 and 2 tell the two documents apart.
    for (int pages : {1, 2}) {
        MyTD_Pdf pdf;
        pdf.setFromData(pdfBytes(pages));
        EXPECT_EQ(show(pdf).calls, 1);
        readers.push_back(reader());
        ASSERT_TRUE(readers.back());
        EXPECT_EQ(documentViewer()->pageCount(), pages);
        ASSERT_TRUE(robot.tap("documentDone"));
        robot.drain();
    }
    // Both names carry the same milliseconds and only the "-1" separates them. Reading both files
    // back shows that the second save did not overwrite the first.
    EXPECT_EQ(readers[0]->targetPath().filename().string(), now() + ".pdf");
    EXPECT_EQ(readers[1]->targetPath().filename().string(), now() + "-1.pdf");
    EXPECT_EQ(platform::readFile(readers[0]->targetPath()), pdfBytes(1));
    EXPECT_EQ(platform::readFile(readers[1]->targetPath()), pdfBytes(2));
    // Dropping the last references to the readers is what removes the two copies.
    readers.clear();
    EXPECT_TRUE(documents().empty());
}

TEST_F(MyTD_PdfTest, TheSourceIsTheResourceThenTheAddressThenTheBytes) {
    TempFolder bundle;
    // The page count reveals which source won: 3 for the resource, 2 for the address, 1 for the
    // bytes. The temporary stream closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(bundle.path() / "guide.pdf", std::ios::binary) << makePdf({"", "", ""});
    onMain([&] { platform::MainBundle::current().setFolder(bundle.path()); });
    auto server = serveAddresses(world, "tandivo-test://documents/", 200, pdfBytes(2));

    struct Case {
        const char* name;
        std::string resource;
        std::string address;
        int pages;
    };
    // Every case also has bytes set, so a count of 1 means both other sources were passed over. In
    // the last one "NULL" and "null" are both taken as unset, which leaves the single page of the
    // bytes.
    const Case cases[] = {
        {"a resource and bytes: the resource", "guide.pdf", "", 3},
        {"a resource, an address and bytes: the resource", "guide.pdf", "tandivo-test://documents/two.pdf", 3},
        {"an address and bytes: the address", "", "tandivo-test://documents/two.pdf", 2},
        {"\"null\" names no source: the bytes", "NULL", "null", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MyTD_Pdf pdf;
        pdf.setFromData(pdfBytes(1));
        pdf.setFromResource(c.resource);
        pdf.setFromUrl(c.address);
        const Answers answers = show(pdf);
        EXPECT_EQ(answers.calls, 1);
        EXPECT_FALSE(answers.error);
        auto viewer = documentViewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->pageCount(), c.pages);
        // Closes the document so that the next case starts from the root screen again.
        ASSERT_TRUE(robot.tap("documentDone"));
        robot.drain();
    }
}

TEST_F(MyTD_PdfTest, NoSourceOrAnUnreadableOneAnswersAnErrorOnceAndPresentsNothing) {
    TempFolder bundle;
    onMain([&] { platform::MainBundle::current().setFolder(bundle.path()); });
    // The address is served but answers 404, which must count as a failed source even though a
    // body comes with it.
    auto refused = serveAddresses(world, "tandivo-test://missing/", 404, bytesOf("not found"));
    struct Case {
        const char* name;
        std::string resource;
        std::string address;
    };
    const Case cases[] = {
        {"nothing set", "", ""},
        {"a resource that is not there", "absent.pdf", ""},
        {"a resource without an extension", "guide", ""},
        {"a resource reaching outside the bundle", "../guide.pdf", ""},
        {"an address answering 404", "", "tandivo-test://missing/file.pdf"},
        {"an address off the allow-list", "", "https://unknown.example.org/file.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MyTD_Pdf pdf;
        pdf.setFromResource(c.resource);
        pdf.setFromUrl(c.address);
        const Answers answers = show(pdf);
        EXPECT_EQ(answers.calls, 1);
        // Whatever the reason, the answer is the same generic error with code 0, so a caller
        // cannot tell a missing file from a refused address.
        EXPECT_EQ(answers.error, MyTD_Utils::createGenericErrorWithCode(0));
        EXPECT_FALSE(presented());
        EXPECT_TRUE(documents().empty());
    }
}

TEST_F(MyTD_PdfTest, OnlyReadableRefusesBytesThatAreNoPdfFromAnySourceAndStillShowsADocument) {
    TempFolder bundle;
    std::ofstream(bundle.path() / "page.html", std::ios::binary) << "<html>moved</html>";
    onMain([&] { platform::MainBundle::current().setFolder(bundle.path()); });
    // Status 200 on purpose: the load itself succeeds, so only the check of the content can turn
    // the page away.
    auto served = serveAddresses(world, "tandivo-test://pages/", 200, bytesOf("<html>sign in first</html>"));
    struct Case {
        const char* name;
        std::string resource;
        std::string address;
        std::optional<platform::Bytes> data;
    };
    const Case cases[] = {
        {"an address answering a page", "", "tandivo-test://pages/file.pdf", std::nullopt},
        {"a resource that is a page", "page.html", "", std::nullopt},
        {"bytes that only start like a PDF", "", "", bytesOf("%PDF-1.4 but nothing after")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MyTD_Pdf pdf;
        // Without this flag the same kind of bytes would open the reader with its placeholder and
        // no refusal, as a later test shows.
        pdf.setOnlyReadable(true);
        pdf.setFromResource(c.resource);
        pdf.setFromUrl(c.address);
        // Set only for the last case; the first two leave the bytes unset, so the address or the
        // resource is the only source.
        if (c.data) pdf.setFromData(*c.data);
        const Answers answers = show(pdf);
        EXPECT_EQ(answers.calls, 1);
        EXPECT_EQ(answers.error, MyTD_Utils::createGenericErrorWithCode(0));
        EXPECT_FALSE(presented());
        EXPECT_TRUE(documents().empty());
    }
    // The flag must not get in the way of a real document, so the same setting is tried with two
    // readable pages.
    MyTD_Pdf readable;
    readable.setOnlyReadable(true);
    readable.setFromData(pdfBytes(2));
    const Answers answers = show(readable);
    EXPECT_EQ(answers.calls, 1);
    EXPECT_FALSE(answers.error);
    ASSERT_TRUE(documentViewer());
    EXPECT_EQ(documentViewer()->pageCount(), 2);
}

TEST_F(MyTD_PdfTest, ACopyThatCannotBeWrittenAnswersAnErrorAndLogsIt) {
    // A file where the documents folder should be.
    std::filesystem::remove_all(device.documentsFolder());
    // A regular file now has the folder's name, so no copy can be created beneath it and the save
    // fails. The log capture starts before the show, in time to catch the line.
    std::ofstream(device.documentsFolder()) << "in the way";
    platform::LogCapture log;
    MyTD_Pdf pdf;
    pdf.setFromData(pdfBytes(1));
    const Answers answers = show(pdf);
    EXPECT_EQ(answers.calls, 1);
    EXPECT_TRUE(answers.error);
    EXPECT_FALSE(presented());
    EXPECT_EQ(logLinesWith(log, "Pdf was not successfully saved."), 1u);
}

TEST_F(MyTD_PdfTest, BytesThatAreNoPdfShowThePlaceholderWhoseBackButtonClosesTheReader) {
    MyTD_Pdf pdf;
    // These bytes begin like a PDF but hold no document. With the readable check left off, the
    // completion still runs once and the reader itself comes up, showing a placeholder in place of
    // the document viewer.
    pdf.setFromData(bytesOf("%PDF-1.4 but nothing after"));
    EXPECT_EQ(show(pdf).calls, 1);
    auto shown = reader();
    ASSERT_TRUE(shown);
    stack.snapshot("pdf-reader-placeholder.png");
    EXPECT_FALSE(documentViewer());
    ASSERT_TRUE(shown->placeholder());
    // Released before the back button is tapped, or this reference would keep the reader and its
    // copy past the check at the end.
    shown.reset();
    EXPECT_TRUE(robot.existsText(platform::localizedString("strlocMediaDocumentNotShown")));
    ASSERT_TRUE(robot.tap("strlocBack"));
    robot.drain();
    EXPECT_FALSE(presented());
    EXPECT_TRUE(documents().empty());
}

TEST_F(MyTD_PdfTest, OnlyAPdfDocumentIsShown) {
    for (const char* type : {"PPT", "XLS", "OTHER"}) {
        SCOPED_TRACE(type);
        MyTD_Document document(type);
        // The bytes are a valid PDF for each type, so it is the type alone that stops the show.
        document.setFromData(pdfBytes(1));
        onMain([&] { document.showDocument(*stack.root); });
        robot.drain();
        EXPECT_FALSE(presented());
    }
    EXPECT_TRUE(documents().empty());
}

TEST_F(MyTD_PdfTest, TheDocumentPreviewIsTheFirstPageWhateverTheTypeAndLeavesNoFile) {
    MyTD_Document slides("PPT");
    slides.setFromData(pdfBytes(2));
    std::optional<platform::media::Image> preview;
    // The preview works from the bytes and ignores the type: "PPT" holding PDF pages gets one,
    // though the same holder would not open.
    onMain([&] { preview = slides.getThumbnail(); });
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 400);
    EXPECT_EQ(preview->height(), 600);
    EXPECT_TRUE(documents().empty());

    MyTD_Document broken("PDF");
    broken.setFromData(bytesOf("no pdf"));
    onMain([&] { EXPECT_FALSE(broken.getThumbnail()); });
    MyTD_Document empty("PDF");
    onMain([&] { EXPECT_FALSE(empty.getThumbnail()); });
    EXPECT_TRUE(documents().empty());

    MyTD_Document named("PDF");
    named.setFromUrl("https://files.example.org/a/b/report%202024.pdf");
    // The name is the last part of the address, taken as written: "%20" stays and is not turned
    // into a space.
    EXPECT_EQ(named.getFileName(), "report%202024.pdf");
}

}  // namespace
}  // namespace tandivo::test
