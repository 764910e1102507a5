// The screens' helpers and the picture redraws: colours, cells, redraws in every orientation, texts of
// time intervals, local notifications and the cipher with its key rule.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ImageResize.h"
#include "core/MyUtils.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/ui/gradient_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/local_notification_center.h"
#include "platform/ui/table_view_cell.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

using platform::media::Image;
using platform::media::Interpolation;
using platform::media::Orientation;
using platform::media::Rgba;
using platform::ui::Color;

constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

// The zone is fixed to UTC so that calendar times can be worked out from the device's clock
// without an offset. Members are declared in the order world, device, scope, because each needs
// the one before it.
class MyUtilsTest : public ::testing::Test {
protected:
    MyUtilsTest() : device_(world_.device("phone")), scope_(device_) {
        auto& settings = device_.shared<platform::LocaleSettings>();
        // This is EXPECT and not ASSERT because a fatal check returns from the function, which a
        // constructor does not allow.
        EXPECT_FALSE(settings.setTimeZoneId("UTC"));
    }
    // Tests that touch views or schedule notifications do so in here, as code on the device's main
    // queue. The functions passed capture locals of the test by reference.
    void onMain(const std::function<void()>& fn) { device_.runAsMain(fn); }

    test::TestWorld world_;
    platform::Device& device_;
    platform::DeviceScope scope_;
};

// Scaling blends neighbouring pixels, so each colour channel may be off by up to 7. Alpha is not
// compared.
bool near(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8;
}

TEST(MyUtilsColourTest, HexTextGivesTheColourOfItsLastSixDigits) {
    // Reading starts after an optional # and stops at the first character that is no hex digit;
    // the low 24 bits of the number are the colour. So #AA74BD91 reads as 0xAA74BD91 and keeps
    // 0x74BD91, while "no digits" stops at its first letter with 0, and the later d does not
    // count.
    const struct {
        std::string text;
        Color expected;
    } cases[] = {
        {"#FFFFFF", Color::white()},
        {"74BD91", Color::rgb(0x74BD91)},
        {"#74BD91", Color::rgb(0x74BD91)},
        {"#AA74BD91", Color::rgb(0x74BD91)},  // of eight digits only the last six count
        {"#12G456", Color::rgb(0x12)},         // reading stops at the first other character
        {"no digits", Color::black()},
        {"", Color::black()},
        {"#", Color::black()},
        {"FFFFFFFFFFFF", Color::white()},  // more than 32 bits: the reader's largest value
    };
    for (const auto& c : cases) EXPECT_EQ(MyUtils::colorFromHexString(c.text), c.expected) << c.text;
}

TEST(MyUtilsTextTest, EmptinessAndJsonGetters) {
    EXPECT_TRUE(MyUtils::isStringEmptyOrNull(std::nullopt));
    EXPECT_TRUE(MyUtils::isStringEmptyOrNull("NuLL"));
    EXPECT_FALSE(MyUtils::isStringEmptyOrNull(" null"));

    // The three fields tell apart a text, a number and a null that is really present. The getters
    // answer an optional, so a stored null and a missing field give different results.
    const nlohmann::json answer = {{"sessionId", "s1"}, {"timestamp", 17}, {"token", nullptr}};
    EXPECT_EQ(MyUtils::getJsonString(answer, "sessionId"), nlohmann::json("s1"));
    EXPECT_EQ(MyUtils::getJsonNumber(answer, "timestamp"), nlohmann::json(17));
    EXPECT_EQ(MyUtils::getJsonString(answer, "timestamp"), nlohmann::json(17)) << "no type check";
    EXPECT_EQ(MyUtils::getJsonString(answer, "token"), nlohmann::json(nullptr)) << "present, though null";
    EXPECT_EQ(MyUtils::getJsonBoolean(answer, "missing"), std::nullopt);
    // An array has no named fields, so even a key that looks like an index gives nothing instead
    // of failing.
    EXPECT_EQ(MyUtils::getJsonDate(nlohmann::json::array({1, 2}), "0"), std::nullopt) << "no dictionary";
}

TEST(MyUtilsTextTest, TimeIntervalTexts) {
    // The fraction is dropped: 3725 seconds are 1 hour, 2 minutes and 5 seconds. The minutes form
    // below does not split off hours, so the same interval reads 62:05.
    EXPECT_EQ(MyUtils::stringFromTimeInterval(3725.9), "01:02:05");
    EXPECT_EQ(MyUtils::stringFromTimeInterval(0), "00:00:00");
    // Hours do not wrap at 24 and may take more than two digits.
    EXPECT_EQ(MyUtils::stringFromTimeInterval(100 * 3600), "100:00:00");
    EXPECT_EQ(MyUtils::stringMinutesFromTimeInterval(3725.9), "62:05");
    // The rows sit on both sides of each switch. The first text counts hours below 172,800 seconds
    // (48 hours) and days from there on; the second counts minutes below 7,200 seconds (2 hours)
    // and hours from there on. Counts are cut, not rounded: 7,199 seconds are 1 hour or 119
    // minutes, and 172,799 are 47 hours.
    const struct {
        double seconds;
        std::string days;
        std::string hours;
    } cases[] = {
        {-1, "Da fare!", "Da prendere!"},
        {-0.5, "Tra 0 ore", "Tra 0 minuti"},  // truncated to 0 seconds, which is not past
        {7'199, "Tra 1 ore", "Tra 119 minuti"},
        {7'200, "Tra 2 ore", "Tra 2 ore"},
        {172'799, "Tra 47 ore", "Tra 47 ore"},
        {172'800, "Tra 2 giorni", "Tra 48 ore"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MyUtils::stringDayFromTimeInterval(c.seconds), c.days) << c.seconds;
        EXPECT_EQ(MyUtils::stringHoursFromTimeInterval(c.seconds), c.hours) << c.seconds;
    }
}

TEST(MyUtilsCipherTest, KeysOfAtMost32BytesRoundTripAndLongerOnesAnswerNothing) {
    const platform::Bytes plain = platform::bytesOf("session token");
    // Thirty-two bytes is the full size of an AES-256 key, so this is the longest key accepted and
    // needs no filling.
    const std::string key32(32, 'k');
    auto sealed = MyUtils::AES256Encrypt(plain, key32);
    ASSERT_TRUE(sealed);
    // The text has 13 bytes, and the padding adds three to complete one block of 16.
    EXPECT_EQ(sealed->size(), 16u);
    EXPECT_EQ(MyUtils::AES256Decrypt(*sealed, key32), plain);
    // The same cipher as the platform's with the key zero-filled and a zero IV: the wire format.
    platform::Bytes padded(32, 0);
    // Five bytes are copied, leaving 27 zeros behind them. This layout is part of the stored
    // format: filling short keys in any other way would give a different cipher.
    std::copy_n("short", 5, padded.begin());
    EXPECT_EQ(MyUtils::AES256Encrypt(plain, "short"),
              platform::media::crypto::aes256CbcEncrypt(plain, padded, platform::Bytes(16, 0)));

    EXPECT_EQ(MyUtils::AES256Encrypt(plain, std::string(33, 'k')), std::nullopt)
        << "a longer key must not silently become the all-zero key";
    // Decryption follows the same length rule, so a key of 33 bytes is refused on both sides and
    // not cut to 32.
    EXPECT_EQ(MyUtils::AES256Decrypt(*sealed, std::string(33, 'k')), std::nullopt);
    EXPECT_EQ(MyUtils::AES256Decrypt(*sealed, "another key"), std::nullopt);
    // Three bytes are no whole block, so the input is refused even with the right key.
    EXPECT_EQ(MyUtils::AES256Decrypt(platform::Bytes{1, 2, 3}, key32), std::nullopt);
}

// A blue bitmap with a red block at its top-left corner, shown in orientation.
Image markedShot(Orientation orientation, int width = 40, int height = 30) {
    // At the default 40 × 30 the red block is 10 wide and 5 high. A single marked corner is enough
    // to tell turns and mirrorings apart.
    Image image(width, height, kBlue);
    for (int y = 0; y < height / 6; ++y) {
        for (int x = 0; x < width / 4; ++x) image.setPixel(x, y, kRed);
    }
    // The orientation is only a label on the bitmap: the stored pixels stay where they were, and
    // the redraw has to apply it.
    image.setOrientation(orientation);
    return image;
}

TEST(ImageResizeTest, EveryOrientationComesOutUprightAtTheSizeAsked) {
    // The eight values of the enumeration are reached by number, 0 to 7, so each orientation is
    // covered without being listed.
    for (int o = 0; o < 8; ++o) {
        const auto orientation = static_cast<Orientation>(o);
        const Image shot = markedShot(orientation);
        // This upright copy is the reference for the colours. For a quarter turn its sides are
        // swapped, 30 × 40 instead of 40 × 30, which is why the corners below are taken from its
        // size and not from that of the shot.
        const Image expected = shot.upright();
        auto resized = ImageResize::resizedImage(shot, 80, 80, Interpolation::High);
        ASSERT_TRUE(resized) << o;
        EXPECT_EQ(resized->width(), 80);
        EXPECT_EQ(resized->height(), 80);
        // The pixels have already been turned, so the result must be labelled Up; keeping the old
        // label would turn it a second time when shown.
        EXPECT_EQ(resized->orientation(), Orientation::Up);
        // Each corner keeps the colour it has as shown: the red block lands where the orientation shows it.
        const int w = expected.width() - 1;
        const int h = expected.height() - 1;
        // Each entry pairs a corner of the reference with the same corner of the result. For an Up
        // shot w is 39 and h is 29, so (39, 29) is compared with (79, 79).
        for (const auto& [x, y, rx, ry] : std::vector<std::array<int, 4>>{{0, 0, 0, 0}, {w, 0, 79, 0}, {0, h, 0, 79}, {w, h, 79, 79}}) {
            EXPECT_TRUE(near(resized->pixel(rx, ry), expected.pixel(x, y))) << "orientation " << o << " corner " << rx << "," << ry;
        }
    }
}

// The stored bitmap  a b  with four colours, read back as letters ('.' for transparent).
//                     c d
std::string quarterLetters(const Image& image) {
    const std::pair<Rgba, char> colours[] = {
        {{255, 0, 0, 255}, 'a'}, {{0, 255, 0, 255}, 'b'}, {{0, 0, 255, 255}, 'c'}, {{255, 255, 0, 255}, 'd'}, {{0, 0, 0, 0}, '.'}};
    std::string letters;
    for (int y = 0; y < image.height(); ++y) {
        if (y > 0) letters += '/';
        for (int x = 0; x < image.width(); ++x) {
            // A colour that is none of the five leaves a question mark, so blended pixels make the
            // comparison fail visibly. Rows are separated by a slash.
            char letter = '?';
            for (const auto& [colour, name] : colours) letter = image.pixel(x, y) == colour ? name : letter;
            letters += letter;
        }
    }
    return letters;
}

// Four different colours give each of the eight orientations its own string of letters, so no two
// can be confused.
Image quarters(Orientation orientation) {
    Image image(2, 2);
    image.setPixel(0, 0, {255, 0, 0, 255});
    image.setPixel(1, 0, {0, 255, 0, 255});
    image.setPixel(0, 1, {0, 0, 255, 255});
    image.setPixel(1, 1, {255, 255, 0, 255});
    image.setOrientation(orientation);
    return image;
}

TEST(ImageResizeTest, TheTwoStepsOfTheRedrawTurnEachOrientationUprightAndTakeACallersOwnTransform) {
    // The strings give the picture as it should be seen. A Right shot, for example, is turned
    // clockwise: c moves from the bottom left to the top left and a to the top right, which gives
    // ca/db.
    const std::pair<Orientation, const char*> cases[] = {
        {Orientation::Up, "ab/cd"},          {Orientation::UpMirrored, "ba/dc"},
        {Orientation::Down, "dc/ba"},        {Orientation::DownMirrored, "cd/ab"},
        {Orientation::Left, "bd/ac"},        {Orientation::LeftMirrored, "ac/bd"},
        {Orientation::Right, "ca/db"},       {Orientation::RightMirrored, "db/ca"},
    };
    for (const auto& [orientation, upright] : cases) {
        const Image shot = quarters(orientation);
        // The first step works out the transform for the target size. The second draws with it and
        // must also be told whether the orientation swaps the sides, since a transform of the
        // caller's own carries no orientation.
        const ImageTransform transform = ImageResize::getTransformForOrientation(shot, 2, 2);
        // Without interpolation each target pixel takes one stored colour unchanged, which the
        // letters depend on.
        const auto drawn = ImageResize::resizedImage(shot, 2, 2, transform, platform::media::isTransposed(orientation),
                                                     Interpolation::None);
        ASSERT_TRUE(drawn) << upright;
        EXPECT_EQ(quarterLetters(*drawn), upright);
        EXPECT_EQ(quarterLetters(*ImageResize::resizedImage(shot, 2, 2, Interpolation::None)), upright)
            << "the redraw is made of the two steps";
    }
    // A wider target: the quarter turn of a right shot draws the bitmap into the sides swapped.
    const auto tall = ImageResize::resizedImage(quarters(Orientation::Right), 4, 2, Interpolation::None);
    ASSERT_TRUE(tall);
    // Upright the picture is ca/db; at double width each column appears twice, giving ccaa/ddbb.
    EXPECT_EQ(quarterLetters(*tall), "ccaa/ddbb");

    // A caller's own transform: the identity draws the stored bitmap as it is, whatever its orientation; a
    // shift of one pixel to the right leaves the first column uncovered; a flat transform draws nothing.
    const Image down = quarters(Orientation::Down);
    EXPECT_EQ(quarterLetters(*ImageResize::resizedImage(down, 2, 2, ImageTransform{}, false, Interpolation::None)),
              "ab/cd");
    EXPECT_EQ(quarterLetters(*ImageResize::resizedImage(down, 2, 2, ImageTransform{}.translated(1, 0), false,
                                                        Interpolation::None)),
              ".a/.c");
    EXPECT_EQ(quarterLetters(*ImageResize::resizedImage(down, 2, 2, ImageTransform{}.scaled(0, 1), false,
                                                        Interpolation::None)),
              "../..");
    // Compare this with the flat transform above, which still returned a picture, only a
    // transparent one. An empty source, or a side below one pixel as in the next check, gives no
    // picture at all.
    EXPECT_EQ(ImageResize::resizedImage(Image(), 2, 2, ImageTransform{}, false, Interpolation::None), std::nullopt);
    EXPECT_EQ(ImageResize::resizedImage(down, 0.5, 2, ImageTransform{}, false, Interpolation::None), std::nullopt);
}

TEST(ImageResizeTest, SizesAreRoundedUpAndNothingDrawsBelowOnePixel) {
    const Image shot = markedShot(Orientation::Up);
    auto rounded = ImageResize::resizedImage(shot, 10.2, 4.7, Interpolation::Low);
    ASSERT_TRUE(rounded);
    // A part of a pixel counts as a whole one: 10.2 becomes 11 and 4.7 becomes 5.
    EXPECT_EQ(rounded->width(), 11);
    EXPECT_EQ(rounded->height(), 5);
    // The lower limit is checked on the size as given, so 0.5 is refused although rounding up
    // would make it 1. NaN needs care, as every ordering comparison with it is false. The last
    // pair asks for 10^12 pixels and is refused as well.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{0, 10}, {10, 0.5}, {-3, 10}, {NAN, 10}, {1e6, 1e6}}) {
        EXPECT_EQ(ImageResize::resizedImage(shot, w, h, Interpolation::High), std::nullopt) << w << " x " << h;
    }
    EXPECT_EQ(ImageResize::resizedImage(Image(), 10, 10, Interpolation::High), std::nullopt);
    // The rectangle lies wholly outside the 40 × 30 shot, so there is nothing to cut out.
    EXPECT_EQ(ImageResize::croppedImage(shot, {100, 100, 5, 5}), std::nullopt);
    EXPECT_EQ(ImageResize::croppedImage(shot, {0, 0, 10, 5})->pixel(0, 0), kRed);
}

TEST(MyUtilsImageTest, RedrawsSqueezeOrKeepTheRatio) {
    // With two sides given the ratio is ignored, and 400 × 200 becomes a square. The form with one
    // whole number, used further down, limits the longer side and keeps the ratio: 1600 × 1200
    // with a limit of 800 gives 1200 × 800 / 1600 = 600 for the height.
    auto squeezed = MyUtils::resizeImage(Image(400, 200, kBlue), 100.0f, 100.0f);
    ASSERT_TRUE(squeezed);
    EXPECT_EQ(squeezed->width(), 100);
    EXPECT_EQ(squeezed->height(), 100);
    EXPECT_EQ(MyUtils::resizeImage(Image(400, 200, kBlue), 0.5f, 100.0f), std::nullopt);

    auto fitted = MyUtils::resizeImage(Image(1600, 1200, kBlue), 800);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width(), 800);
    EXPECT_EQ(fitted->height(), 600);
    const Image small(600, 400, kRed);
    // The limit only ever makes pictures smaller: 600 is already below 800, so size and pixels
    // stay as they are.
    EXPECT_EQ(MyUtils::resizeImage(small, 800), small) << "small enough: the same picture";
    EXPECT_EQ(MyUtils::resizeImage(small, 0), std::nullopt);
}

TEST_F(MyUtilsTest, ResetCellClearsWhatTheLastRowLeft) {
    onMain([&] {
        // The subtitle style gives the cell a second label, so that both texts can be filled and
        // cleared.
        platform::ui::TableViewCell cell(platform::ui::CellStyle::Subtitle);
        cell.textLabel()->setText("Cardiology");
        // Each property is moved away from the value expected after the reset. One left at that
        // value would pass even if resetCell forgot it, and the old row's state would then show up
        // in the next row.
        cell.textLabel()->setTextColor(Color::gray());
        cell.detailTextLabel()->setText("12 members");
        cell.setAccessoryType(platform::ui::AccessoryType::Checkmark);
        cell.setAccessoryView(std::make_shared<platform::ui::View>());
        cell.imageView()->setImage(Image(4, 4, kRed));
        cell.setUserInteractionEnabled(false);
        cell.setEditing(true);
        MyUtils::resetCell(cell);
        EXPECT_EQ(cell.textLabel()->text(), "");
        EXPECT_EQ(cell.detailTextLabel()->text(), "");
        EXPECT_EQ(cell.accessoryType(), platform::ui::AccessoryType::None);
        EXPECT_EQ(cell.accessoryView(), nullptr);
        EXPECT_FALSE(cell.imageView()->image());
        EXPECT_TRUE(cell.userInteractionEnabled());
        EXPECT_EQ(cell.textLabel()->textColor(), Color::black());
        EXPECT_FALSE(cell.editing());
    });
}

TEST_F(MyUtilsTest, ViewHelpersSetTransformsGradientsAndFades) {
    onMain([&] {
        platform::ui::TableViewCell cell;
        MyUtils::setRoundCell(cell, Image(200, 100, kRed), 50, 0.25);
        // The scales bring the picture of 200 × 100 to a side of 50 each way: 50 / 200 = 0.25 and
        // 50 / 100 = 0.5.
        EXPECT_EQ(cell.imageView()->transform(), (platform::ui::ScaleTransform{0.25, 0.5}));
        EXPECT_EQ(cell.imageView()->cornerRadius(), 50);
        EXPECT_TRUE(cell.imageView()->clipsToBounds());

        auto view = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 100, 60});
        // A child is added first, so that finding the gradient at the front of the list proves it
        // was put below existing content and not on top of it.
        view->addSubview(std::make_shared<platform::ui::View>());
        MyUtils::setBackgroundGradientToView(*view, Color::white(), Color::black());
        auto gradient = std::dynamic_pointer_cast<platform::ui::GradientView>(view->subviews().front());
        ASSERT_TRUE(gradient) << "the gradient is the lowest layer";
        EXPECT_EQ(gradient->frame(), view->bounds());

        MyUtils::fadeOut(*view, 0.5);
        // The final value can be read at once; the half second of the fade does not have to pass
        // first.
        EXPECT_EQ(view->alpha(), 0);

        auto header = MyUtils::getTableViewTitle("Sections");
        auto label = std::dynamic_pointer_cast<platform::ui::Label>(header->subviews().at(0));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->frame(), (platform::ui::Rect{18, 8, 320, 18}));
        EXPECT_EQ(label->text(), "Sections");
    });
    // Runs whatever the helpers have left in the queues before the fixture is taken down.
    world_.drain();
}

TEST_F(MyUtilsTest, LocalNotificationsAtADateOrDailyAndNeverInThePast) {
    // The device starts at midnight UTC, so the offset of 3,723,000 ms used below is also the time
    // of day: 1 hour, 2 minutes and 3 seconds.
    const int64_t now = device_.nowMs();  // 2025-12-13 00:00:00 UTC
    platform::LogCapture log;
    onMain([&] {
        MyUtils::setLocalNotificationWithId("past", now - 1000, "T", "M", false);
        MyUtils::setLocalNotificationWithId("once", now + 3'723'000, "Congress", "Starts", false);
        MyUtils::setLocalNotificationWithId("daily", now + 3'723'000, "Pill", "Take it", true);
    });
    // The requests reach the centre through the queues, so the list is complete only after
    // draining.
    world_.drain();
    auto& centre = device_.shared<platform::ui::LocalNotificationCenter>();
    // Three were asked for and two are pending: the one dated a second ago was dropped.
    ASSERT_EQ(centre.pendingRequests().size(), 2u);
    const auto& once = centre.pendingRequests()[0];
    EXPECT_EQ(once.identifier, "once");
    EXPECT_EQ(once.content, (platform::ui::NotificationContent{"Congress", "Starts", 1, true}));
    // A single notification fixes the full date. The daily one leaves year, month and day empty,
    // so it matches 01:02:03 on any day and repeats.
    EXPECT_EQ(once.trigger, (platform::ui::CalendarTrigger{2025, 12, 13, 1, 2, 3, false}));
    EXPECT_EQ(centre.pendingRequests()[1].trigger,
              (platform::ui::CalendarTrigger{std::nullopt, std::nullopt, std::nullopt, 1, 2, 3, true}));

    onMain([&] { MyUtils::setLocalNotificationWithId("once", now + 60'000, "Congress", "Moved", false); });
    world_.drain();
    ASSERT_EQ(centre.pendingRequests().size(), 2u) << "a new request under an identifier replaces the old";
    // The replacement goes to the end of the list, so the daily request has moved up to position 0
    // and the new one is at position 1.
    EXPECT_EQ(centre.pendingRequests()[1].content.body, "Moved");

    // From here on the centre refuses new requests. The helper returns nothing to its caller, so
    // the log is where a refusal shows, and the two requests already pending must survive it.
    centre.failAdds(platform::Error{"notifications", 1, "not allowed"});
    onMain([&] { MyUtils::setLocalNotificationWithId("refused", now + 5000, "T", "M", false); });
    world_.drain();
    EXPECT_TRUE(log.contains("Something went wrong: ")) << "a refusal is logged";
    EXPECT_EQ(centre.pendingRequests().size(), 2u);
}

}  // namespace
}  // namespace tandivo
