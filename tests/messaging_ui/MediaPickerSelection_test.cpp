/*
 * Checks how a picked picture, video or document becomes the one medium a selection holds, with
 * its bytes, kind, thumbnail and caption. The tests build a selection, hand it something on the
 * phone's main thread and read the result back through media(). Document tests start from a
 * selection that already has a captioned picture, so they can tell a replaced medium from a kept
 * one. The last test covers the flags that say whether leaving would lose anything, which depend
 * on whether the selection was opened to modify or to create.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "messaging_ui/MediaPickerSelection.h"
#include "messaging_ui/MyTD_Video.h"
#include "platform/foundation/files.h"
#include "platform/ui/picked_document.h"
#include "tests/messaging_ui/media_viewer_fixture.h"
#include "tests/support/bmp_maker.h"

namespace tandivo::test {
namespace {

using platform::media::Image;
using platform::ui::PickedDocument;

// Supplies the files and starting selections of the tests. The folder and the counter belong to
// one test, as GoogleTest makes a new fixture object for each.
class MediaPickerSelectionTest : public MediaViewerTest {
public:
    // The toolkit's copy of a picked file: a plain name of its own, the original name beside it.
    PickedDocument picked(const std::string& originalName, const std::string& contents) {
        // The counter keeps copies apart and only the extension is taken from the original name:
        // the first pick of "report.pdf" is written as "copy-1.pdf".
        const auto path = folder.path() / ("copy-" + std::to_string(++copies) + std::filesystem::path(originalName).extension().string());
        // Binary mode keeps the bytes as given on platforms that translate line ends. The stream
        // is a temporary, so the file is closed and complete before its path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return {path, originalName};
    }

    // A selection that already holds a picture captioned "Harbour".
    MediaPickerSelection withPicture(int64_t maxDocumentBytes = MediaPickerSelection::kDefaultMaxDocumentBytes) {
        MediaPickerSelection selection({}, false, maxDocumentBytes);
        onMain([&] {
            selection.setCaption("Harbour");
            EXPECT_TRUE(selection.saveImage(Image(30, 20)));
        });
        return selection;
    }

    TempFolder folder;
    int copies = 0;
};

TEST_F(MediaPickerSelectionTest, PicturesGetAThumbnailOf400OnTheLongerSide) {
    // The expected height repeats the float division, 400 / 1.5 or about 266.67, because the two
    // sizes must compare equal. The stored thumbnail below has whole pixels, hence 267.
    EXPECT_EQ(MediaPickerSelection::thumbnailSize(3000, 2000), (MediaPickerSelection::Size{400, 400 / (3000.0f / 2000.0f)}));
    // The longer side becomes 400 and the other follows the proportions. Small pictures are scaled
    // up as well: 40 x 10 grows tenfold to 400 x 100.
    const struct {
        const char* name;
        int width, height;
        double thumbnailWidth, thumbnailHeight;
    } cases[] = {
        {"landscape", 3000, 2000, 400, 267},
        {"portrait", 2000, 3000, 267, 400},
        {"square", 900, 900, 400, 400},
        {"smaller than the thumbnail", 40, 10, 400, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaPickerSelection selection({}, false);
        const Image picture(c.width, c.height, platform::media::Rgba{0x74, 0xBD, 0x91, 0xFF});
        onMain([&] { ASSERT_TRUE(selection.saveImage(picture)); });
        const auto& media = selection.media();
        EXPECT_EQ(media.media_type, "IMAGE");
        // The medium itself keeps its full size; only the thumbnail is scaled.
        EXPECT_EQ(media.data, picture.encodePng().value);
        EXPECT_EQ(media.thumbnail_width, c.thumbnailWidth);
        EXPECT_EQ(media.thumbnail_height, c.thumbnailHeight);
        EXPECT_EQ(media.data_url, "");
        EXPECT_EQ(media.thumbnail_url, "");
        EXPECT_TRUE(media.isDataValid());
        EXPECT_TRUE(media.isThumbnailValid());
        // The size text is the phone's, in its language.
        std::string sizeOnThePhone;
        onMain([&] { sizeOnThePhone = MyTD_Media::sizeText(media.data->size()); });
        EXPECT_EQ(media.data_size, sizeOnThePhone);
        EXPECT_TRUE(selection.hasChanges());
    }
}

TEST_F(MediaPickerSelectionTest, AVideoKeepsItsBytesAndGetsItsPosterOrADrawnPlaceholder) {
    // The poster follows the movie's proportions: 640 x 360 gives 400 wide and 360 * 400 / 640 =
    // 225 high. Bytes that yield no poster are still accepted as a video, with a 400 x 335 drawing
    // instead.
    const struct {
        const char* name;
        std::string bytes;
        double thumbnailWidth, thumbnailHeight;
    } cases[] = {
        {"a movie with a poster frame", makeMovie(640, 360), 400, 225},
        {"bytes without a poster frame", "not a movie", 400, 335},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / "library.mov";
        // Both cases use the same path; opening the stream empties the file, so nothing of the
        // first movie is left in the second.
        std::ofstream(path, std::ios::binary) << c.bytes;
        MyTD_Video video;
        MediaPickerSelection selection({}, false);
        onMain([&] {
            video.setFromMediaLibrary(path);
            ASSERT_TRUE(selection.saveVideo(video));
        });
        EXPECT_EQ(selection.media().media_type, "VIDEO");
        EXPECT_EQ(selection.media().data, bytesOf(c.bytes));
        EXPECT_EQ(selection.media().thumbnail_width, c.thumbnailWidth);
        EXPECT_EQ(selection.media().thumbnail_height, c.thumbnailHeight);
        EXPECT_TRUE(selection.media().isThumbnailValid());
    }
}

TEST_F(MediaPickerSelectionTest, APdfIsStoredAsItIsWithItsFirstPageAndItsNameAsCaption) {
    auto selection = withPicture();
    const auto pdf = pdfBytes(2);
    onMain([&] {
        ASSERT_TRUE(selection.pickDocument(picked("report.pdf", std::string(pdf.begin(), pdf.end()))));
    });
    const auto& media = selection.media();
    EXPECT_EQ(media.media_type, "PDF");
    EXPECT_EQ(media.data, pdf);
    EXPECT_EQ(media.caption, "report.pdf");
    // The page's thumbnail is 400 wide and 600 high, so the limit of 400 on the longer side that
    // pictures have does not apply to it.
    EXPECT_EQ(media.thumbnail_width, 400);
    EXPECT_EQ(media.thumbnail_height, 600);
    // A caption typed afterwards replaces the file name.
    selection.setCaption("Quarterly");
    EXPECT_EQ(selection.media().caption, "Quarterly");
}

TEST_F(MediaPickerSelectionTest, AnImageDocumentIsStoredAsPngWithoutTouchingTheCaption) {
    const Image picture(60, 30, platform::media::Rgba{0x10, 0x20, 0x30, 0xFF});
    const auto png = *picture.encodePng().value;
    const auto jpeg = *picture.encodeJpeg(1).value;
    // The cases differ in format and in the case of the extension: "photo.PNG" must be recognised
    // like a lower-case name.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"photo.PNG", std::string(png.begin(), png.end())},
        {"photo.jpg", std::string(jpeg.begin(), jpeg.end())},
        {"scan.bmp", makeBmp({60, 30, 24, 0, false}, [](int, int) { return 0x102030u; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto selection = withPicture();
        onMain([&] { ASSERT_TRUE(selection.pickDocument(picked(c.name, c.bytes))); });
        const auto& media = selection.media();
        EXPECT_EQ(media.media_type, "IMAGE");
        ASSERT_TRUE(media.data);
        auto stored = Image::decode(*media.data);
        ASSERT_TRUE(stored.ok());
        // Decoding the stored bytes and encoding them again must give the same bytes. JPEG or BMP
        // data kept as it came would fail this, and the check needs no pixel comparison with the
        // source, which lossy JPEG would upset.
        EXPECT_EQ(*media.data, *stored.value->encodePng().value) << "stored as PNG";
        EXPECT_EQ(stored.value->width(), 60);
        EXPECT_EQ(media.thumbnail_width, 400);
        EXPECT_EQ(media.thumbnail_height, 200);
        // The earlier caption stays, unlike with a PDF, whose file name takes its place.
        EXPECT_EQ(media.caption, "Harbour");
    }
}

TEST_F(MediaPickerSelectionTest, ADocumentThatCannotBeUsedKeepsThePreviousMedium) {
    const auto pdf = pdfBytes(1);
    const std::string pdfText(pdf.begin(), pdf.end());
    // A case without a make function is written to disk by picked(). The function is for the one
    // document whose path must lead to no file.
    const struct {
        const char* name;
        PickedDocument (*make)(MediaPickerSelectionTest&, const std::string&);
        std::string bytes;
    } cases[] = {
        {"notes.docx", nullptr, "PK word"},
        {"empty.pdf", nullptr, ""},
        {"broken.pdf", nullptr, "%PDF-1.4 nothing after"},
        {"broken.png", nullptr, "\x89PNG\r\n\x1a\n cut"},
        {"palette.bmp", nullptr, makeBmp({4, 4, 8, 0, false}, [](int, int) { return 0u; })},
        {"large.pdf", nullptr, pdfText + std::string(4096, ' ')},
        {"gone.pdf",
         [](MediaPickerSelectionTest& test, const std::string&) {
             return PickedDocument{test.folder.path() / "missing.pdf", "gone.pdf"};
         },
         pdfText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cap leaves 1024 bytes above the valid PDF. The 4096 spaces added to "large.pdf" take
        // it 3072 bytes over, while "gone.pdf" has the same valid name and kind but no file to
        // read.
        auto selection = withPicture(static_cast<int64_t>(pdfText.size()) + 1024);
        // This is a copy, not a reference, so the comparison after the failed pick is with the
        // state before it. It covers the whole medium, caption included.
        const auto before = selection.media();
        const auto document = c.make ? c.make(*this, c.bytes) : picked(c.name, c.bytes);
        onMain([&] { EXPECT_FALSE(selection.pickDocument(document)); });
        EXPECT_EQ(selection.media(), before);
    }
    // Just under the cap is read.
    auto selection = withPicture(static_cast<int64_t>(pdfText.size()));
    // The file is exactly as long as the cap here, so the limit is inclusive.
    onMain([&] { EXPECT_TRUE(selection.pickDocument(picked("fits.pdf", pdfText))); });
}

TEST_F(MediaPickerSelectionTest, TheKindComesFromThePickedNameAndTheBytesFromTheCopy) {
    MediaPickerSelection selection({}, false);
    const auto png = *Image(8, 8).encodePng().value;
    // The copy's own name says nothing: only the original name tells the kind.
    const auto copy = folder.path() / "0001";
    std::ofstream(copy, std::ios::binary) << std::string(png.begin(), png.end());
    // The document is built by hand because picked() would give the copy the original's extension.
    // The original name carries folder parts, yet only its ending matters for the kind, and the
    // bytes are read from the copy's path.
    onMain([&] { ASSERT_TRUE(selection.pickDocument({copy, "../../picture.png"})); });
    EXPECT_EQ(selection.media().media_type, "IMAGE");
    // No caption was set before, and picking an image document does not make one from its name.
    EXPECT_EQ(selection.media().caption, std::nullopt);
}

TEST_F(MediaPickerSelectionTest, WhatLeavingWouldLoseDependsOnTheMode) {
    MyTD_Media attachment;
    attachment.mediaId = "m1";
    attachment.caption = "Harbour";
    attachment.setNewData(pngBytes(4, 4));
    attachment.setNewThumbnail(pngBytes(4, 4));

    // The second argument opens the selection to modify an existing medium. Having data is then
    // not enough to count as something to save; it takes a change to what was passed in.
    MediaPickerSelection modify(attachment, true);
    EXPECT_TRUE(modify.hasData());
    EXPECT_FALSE(modify.isSomethingToSave());
    modify.setCaption(std::nullopt);
    modify.setCaption("Harbour");
    EXPECT_FALSE(modify.hasChanges()) << "none, or the same caption, is no change";
    modify.setCaption("Quay");
    EXPECT_TRUE(modify.isSomethingToSave());
    // Changing the caption keeps the id, so the result still refers to the medium that was opened.
    EXPECT_EQ(modify.media().mediaId, "m1");

    // When creating, a medium is what counts: the caption alone leaves nothing to save, and the
    // picture added afterwards turns the answer to true.
    MediaPickerSelection create({}, false);
    EXPECT_FALSE(create.isSomethingToSave());
    create.setCaption("Only a caption");
    EXPECT_FALSE(create.isSomethingToSave()) << "without a medium there is nothing to send";
    onMain([&] { ASSERT_TRUE(create.saveImage(Image(4, 4))); });
    EXPECT_TRUE(create.isSomethingToSave());
}

}  // namespace
}  // namespace tandivo::test
