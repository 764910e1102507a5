/*
 * Checks how ChatImageUtil turns pictures upright, fits sizes, scales and saves. Orientation is
 * tested with letters painted as pixel colours: lettered() makes a bitmap from rows of text and
 * lettersOf() reads it back, so expected pictures can be written as strings. The geometry tests
 * need no device, while saving works in a device's documents folder and so runs on the main queue
 * through the chat fixture.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatImageUtil.h"
#include "platform/foundation/files.h"
#include "platform/media/image.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;
using platform::media::Orientation;
using platform::media::Rgba;

// A distinct colour per letter; the stored 2 × 3 bitmap reads
//   a b
//   c d
//   e f
Rgba colour(char letter) { return Rgba{static_cast<uint8_t>(letter), static_cast<uint8_t>(200 - letter), 40, 255}; }

// Needs at least one row, and no row shorter than the first, since the first row's length is used
// to index them all.
Image lettered(const std::vector<std::string>& rows) {
    Image image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, colour(rows[y][x]));
    }
    return image;
}

// A pixel that equals none of the six colours stays '?'. Neighbouring letters differ by just 1 in
// red and green ('a' is 97 and 103, 'b' is 98 and 102), so the comparison has to be exact.
std::vector<std::string> lettersOf(const Image& image) {
    std::vector<std::string> rows(image.height(), std::string(image.width(), '?'));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (char letter = 'a'; letter <= 'f'; ++letter) {
                if (image.pixel(x, y) == colour(letter)) rows[y][x] = letter;
            }
        }
    }
    return rows;
}

struct UprightCase {
    Orientation orientation;
    std::vector<std::string> shown;
};

TEST(ChatImageUtil, AdjustExifDrawsEveryOrientationUprightAtScaleOne) {
    // Right, for example, is a quarter turn clockwise: the left column a, c, e read from the
    // bottom becomes the top row "eca". The four Left and Right rows turn 2 × 3 into 3 × 2; the
    // others keep the size.
    const std::vector<UprightCase> cases = {
        {Orientation::Up, {"ab", "cd", "ef"}},
        {Orientation::Down, {"fe", "dc", "ba"}},
        {Orientation::Left, {"bdf", "ace"}},
        {Orientation::Right, {"eca", "fdb"}},
        {Orientation::UpMirrored, {"ba", "dc", "fe"}},
        {Orientation::DownMirrored, {"ef", "cd", "ab"}},
        {Orientation::LeftMirrored, {"ace", "bdf"}},
        {Orientation::RightMirrored, {"fdb", "eca"}},
    };
    for (const auto& [orientation, shown] : cases) {
        SCOPED_TRACE(static_cast<int>(orientation));
        Image photo = lettered({"ab", "cd", "ef"});
        photo.setOrientation(orientation);
        // A scale other than 1 shows that the result's 1.0 is set and not carried over, and that
        // no pixels are lost on account of it.
        photo.setScale(3);
        const Image upright = ChatImageUtil::adjustEXIF(photo);
        EXPECT_EQ(lettersOf(upright), shown);
        EXPECT_EQ(upright.orientation(), Orientation::Up);
        EXPECT_EQ(upright.scale(), 1.0);
    }
}

TEST(ChatImageUtil, FitSizeShrinksInSinglePrecisionAndNeverEnlarges) {
    struct Case {
        ChatImageSize size, bounds, fitted;
    };
    // In the fourth row the width step halves 2000 × 500 to 1000 × 250, then the height step
    // multiplies by 100 / 250 and gives 400 × 100.
    const std::vector<Case> cases = {
        {{4000, 3000}, {1200, 1200}, {1200, 900}},  // too wide
        {{3000, 4000}, {1200, 1200}, {900, 1200}},  // too tall
        {{300, 200}, {1200, 1200}, {300, 200}},     // fits: unchanged, not enlarged
        {{2000, 500}, {1000, 100}, {400, 100}},     // width first, then still too tall
        {{1200, 900}, {1200, 900}, {1200, 900}},    // exactly the bounds
    };
    for (const auto& [size, bounds, fitted] : cases) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const ChatImageSize answer = ChatImageUtil::fitSize(size, bounds);
        EXPECT_FLOAT_EQ(answer.width, fitted.width);
        EXPECT_FLOAT_EQ(answer.height, fitted.height);
    }
    // The factor is a float (0.3 is not one), so the height lands one step above 900, as in single precision.
    const float factor = 1200.0f / 4000.0f;
    // EXPECT_FLOAT_EQ above tolerates a few steps of rounding, so a result of exactly 900 would
    // pass there and fail here.
    EXPECT_EQ(ChatImageUtil::fitSize({4000, 3000}, {1200, 1200}).height, 3000.0f * factor);
}

TEST(ChatImageUtil, ScaleImageRedrawsUprightAtTheFittedSize) {
    Image photo(400, 300, Rgba{10, 20, 30, 255});
    photo.setOrientation(Orientation::Right);  // shown 300 × 400
    // The shown size counts, not the stored one: 300 × 400 is first cut to 120 × 160 by width,
    // then to 90 × 120 by height. Fitting the stored 400 × 300 would give 120 × 90.
    auto scaled = ChatImageUtil::scaleImage(photo, {120, 120});
    ASSERT_TRUE(scaled.ok());
    EXPECT_EQ(scaled.value->width(), 90);
    EXPECT_EQ(scaled.value->height(), 120);
    EXPECT_EQ(scaled.value->orientation(), Orientation::Up);

    // The size counts in points: a photo at scale 2 is half as many points wide.
    Image sharp(400, 300);
    sharp.setScale(2);
    // The 200 × 150 points already fit, yet the result has 200 columns and not 400: one pixel is
    // drawn per point.
    EXPECT_EQ(ChatImageUtil::scaleImage(sharp, {1000, 1000}).value->width(), 200);

    EXPECT_FALSE(ChatImageUtil::scaleImage(Image(), {80, 80}).ok());
    EXPECT_FALSE(ChatImageUtil::scaleImage(photo, {0, 80}).ok());
}

class ChatImageSaveTest : public ChatFixture {};

TEST_F(ChatImageSaveTest, SaveImageAsPngWritesIntoItsDocumentsFolderOnly) {
    onMain([&] {
        // The answer is an optional error, so false means saved and true means refused. Nothing
        // here creates someCache beforehand.
        EXPECT_FALSE(ChatImageUtil::saveImageAsPNG(lettered({"ab", "cd", "ef"}), "k.png", "someCache"));
        auto stored = platform::readFile(a.documentsFolder() / "someCache" / "k.png");
        ASSERT_TRUE(stored);
        EXPECT_EQ(lettersOf(*Image::decode(*stored).value), (std::vector<std::string>{"ab", "cd", "ef"}));

        // Each name is tried as file and as folder, with the other argument valid. "a/b" would
        // stay inside the documents folder and is refused all the same: only a single path
        // component is accepted.
        for (const std::string name : {"", ".", "..", "../k.png", "a/b"}) {
            EXPECT_TRUE(ChatImageUtil::saveImageAsPNG(Image(2, 2), name, "someCache")) << name;
            EXPECT_TRUE(ChatImageUtil::saveImageAsPNG(Image(2, 2), "k.png", name)) << name;
        }
        // This is where "../k.png" in someCache would land, as would k.png in the folder "" or
        // ".".
        EXPECT_FALSE(std::filesystem::exists(a.documentsFolder() / "k.png"));
        EXPECT_TRUE(ChatImageUtil::saveImageAsPNG(Image(), "empty.png", "someCache"));
    });
}

}  // namespace
}  // namespace tandivo::chat::test
