/*
 * Exercises Image's PNG and JPEG encoders and its decoder: round trips, fixture files of other
 * kinds, EXIF orientation, damaged input and size limits. The helpers encode a small patterned
 * picture and then patch its bytes, either to claim another size, to insert an EXIF segment or to
 * cut it short. The tests decode the result and compare pixels, orientation or error codes.
 * Patched PNGs need their chunk checksums redone before decoding, or the checksum would be refused
 * instead of the damage behind it. The last test applies seeded random damage to a set of files
 * and accepts either a picture within the limit or a media error.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/foundation/files.h"
#include "platform/media/image.h"
#include "platform/media/media_error.h"
#include "tests/platform/media/test_pictures.h"

using platform::Bytes;
using platform::media::Image;
using platform::media::MediaErrorCode;
using platform::media::Orientation;
using platform::media::Rgba;
using tandivo::test::patternedImage;

namespace {

// A failed encode throws from value() here, so the test stops instead of going on with empty data.
Bytes pngOf(const Image& image) { return image.encodePng().value.value(); }
Bytes jpegOf(const Image& image, double quality = 0.9) { return image.encodeJpeg(quality).value.value(); }

// Overwrites size bytes in place, most significant first: 10000 in two bytes becomes 0x27, 0x10.
// It never grows the buffer, so at + size must lie within it, and size may be at most 4.
void putBigEndian(Bytes& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// The top byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
// 24 would not fit a signed int. The caller must make sure that four bytes are there.
uint32_t readBigEndian32(const Bytes& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

// Recomputes the CRC of every PNG chunk, so damage reaches the decoder instead of stopping at the checksum.
void resealPngChunks(Bytes& png) {
    // Chunks start after the 8-byte signature. Each has 12 bytes besides its data: a 4-byte
    // length, a 4-byte type and a 4-byte CRC.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const size_t length = readBigEndian32(png, at);
        // The length may itself be damaged. The loop condition keeps this subtraction from
        // wrapping, and a chunk that runs past the end stops the walk, leaving it and what follows
        // as they were.
        if (length > png.size() - at - 12) return;
        // The CRC covers the type and the data but not the length field, hence the start at + 4
        // and the 4 extra bytes.
        const uLong crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
        putBigEndian(png, at + 8 + length, static_cast<uint32_t>(crc), 4);
        at += length + 12;
    }
}

// A PNG whose header claims width × height (the data that follows is the small picture's).
Bytes pngClaiming(uint32_t width, uint32_t height) {
    Bytes png = pngOf(patternedImage(4, 4));
    putBigEndian(png, 16, width, 4);  // IHDR data starts after signature, length and type
    putBigEndian(png, 20, height, 4);
    // Without new checksums the altered header would fail its CRC, and the size limit would not be
    // what is tested.
    resealPngChunks(png);
    return png;
}

// A JPEG whose frame header claims width × height.
Bytes jpegClaiming(uint16_t width, uint16_t height) {
    Bytes jpeg = jpegOf(patternedImage(8, 8, true));
    // Looks for the baseline frame marker FF C0, starting behind the start-of-image marker. After
    // it come two length bytes and one precision byte, so the height is at + 5 and the width at +
    // 7. The bound keeps both fields inside the buffer.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            putBigEndian(jpeg, at + 5, height, 2);
            putBigEndian(jpeg, at + 7, width, 2);
            return jpeg;
        }
    }
    // ASSERT macros return void and cannot be used in a function with a result, so the failure is
    // recorded and the unpatched file returned.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// jpeg with an EXIF segment, in the given byte order, whose first directory holds one entry.
Bytes withExif(const Bytes& jpeg, uint16_t tag, uint16_t type, uint16_t value, bool bigEndian, uint32_t directory = 8) {
    const auto put16 = [&](Bytes& out, uint16_t v) {
        out.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
        out.push_back(static_cast<uint8_t>(bigEndian ? v & 0xFF : v >> 8));
    };
    // Both the order of the halves and the bytes within them follow the byte order: 8 is written
    // 0, 0, 0, 8 in big-endian and 8, 0, 0, 0 in little-endian.
    const auto put32 = [&](Bytes& out, uint32_t v) {
        put16(out, static_cast<uint16_t>(bigEndian ? v >> 16 : v & 0xFFFF));
        put16(out, static_cast<uint16_t>(bigEndian ? v & 0xFFFF : v >> 16));
    };
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.push_back(bigEndian ? 'M' : 'I');
    exif.push_back(bigEndian ? 'M' : 'I');
    put16(exif, 42);
    // The offset counts from the byte-order mark, not from "Exif". The default 8 is the first byte
    // after this header: 2 for the mark, 2 for the number 42 and 4 for the offset itself.
    put32(exif, directory);
    put16(exif, 1);  // one entry
    put16(exif, tag);
    put16(exif, type);
    put32(exif, 1);
    // The value field is four bytes wide and a short occupies the first two in either byte order,
    // so the padding comes after it. Read as a big-endian long, a 6 written this way would be 6 ×
    // 65536.
    put16(exif, value);
    put16(exif, 0);
    put32(exif, 0);  // no next directory
    Bytes segment = {0xFF, 0xE1, 0, 0};
    // The segment length counts its own two bytes but not the marker. The EXIF data here is 32
    // bytes, so 34 is stored, big-endian whatever order the EXIF data uses.
    putBigEndian(segment, 2, static_cast<uint32_t>(exif.size() + 2), 2);
    segment.insert(segment.end(), exif.begin(), exif.end());
    Bytes out(jpeg.begin(), jpeg.begin() + 2);  // after the start-of-image marker
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Averages the absolute difference over all bytes of the rows. Both pictures must have the same
// stride and height, since only a's are used to bound the reads from b; callers check the
// dimensions first.
double meanDifference(const Image& a, const Image& b) {
    double total = 0;
    const size_t size = a.stride() * static_cast<size_t>(a.height());
    for (size_t i = 0; i < size; ++i) total += std::abs(a.data()[i] - b.data()[i]);
    return total / static_cast<double>(size);
}

// An unreadable fixture becomes empty bytes, which then fail the caller's own checks.
Bytes fixtureBytes(const char* name) {
    return platform::readFile(tandivo::test::mediaFixture(name)).value_or(Bytes{});
}

// Takes its bytes by value, so the caller's whole file stays intact for further cases.
Bytes truncated(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace

// PNG is lossless, so the whole image can be compared exactly.
TEST(ImageCodec, PngKeepsEveryPixelAndItsAlpha) {
    const Image original = patternedImage(23, 17);
    const auto decoded = Image::decode(pngOf(original));
    ASSERT_TRUE(decoded.ok()) << decoded.error->description;
    EXPECT_EQ(*decoded.value, original);
}

// Kinds our own encoders never write: a 4-bit palette PNG, interlaced, with a transparent entry; a
// progressive greyscale JPEG. Both are 24 × 16 with a 4-row band on top.
TEST(ImageCodec, ReadsInterlacedPalettePngAndProgressiveGreyJpeg) {
    const auto png = Image::decode(fixtureBytes("interlaced_palette.png"));
    ASSERT_TRUE(png.ok()) << png.error->description;
    ASSERT_EQ(png.value->width(), 24);
    ASSERT_EQ(png.value->height(), 16);
    EXPECT_EQ(png.value->pixel(2, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(png.value->pixel(2, 10), (Rgba{0, 0, 255, 255}));
    // Only alpha is checked, as the colour behind a fully transparent pixel does not show.
    EXPECT_EQ(png.value->pixel(20, 5).a, 0);

    const Bytes progressive = fixtureBytes("progressive_gray.jpg");
    const auto jpeg = Image::decode(progressive);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error->description;
    ASSERT_EQ(jpeg.value->width(), 24);
    // JPEG is lossy, so dark and light are tested with a margin. Grey must be spread equally over
    // the colour channels.
    EXPECT_LT(jpeg.value->pixel(10, 1).r, 30);
    EXPECT_GT(jpeg.value->pixel(10, 12).r, 225);
    EXPECT_EQ(jpeg.value->pixel(10, 12).g, jpeg.value->pixel(10, 12).r);
    EXPECT_EQ(jpeg.value->pixel(10, 12).a, 255);
    // A progressive file is read whole before the first row: a cut one fails there.
    EXPECT_EQ(Image::decode(truncated(progressive, progressive.size() / 2)).error->code,
              static_cast<int64_t>(MediaErrorCode::InvalidData));
}

TEST(ImageCodec, JpegIsCloseAtHighQualityAndSmallerAtLowQuality) {
    const Image original = patternedImage(32, 24, true);
    const Bytes good = jpegOf(original, 0.95);
    const auto decoded = Image::decode(good);
    ASSERT_TRUE(decoded.ok()) << decoded.error->description;
    ASSERT_EQ(decoded.value->width(), 32);
    ASSERT_EQ(decoded.value->height(), 24);
    EXPECT_LT(meanDifference(*decoded.value, original), 4.0);
    EXPECT_EQ(decoded.value->pixel(5, 5).a, 255);
    EXPECT_LT(jpegOf(original, 0.1).size(), good.size());

    // No transparency in JPEG: a transparent picture comes out black, not with its hidden colour.
    const Image hidden = Image::decode(jpegOf(Image(16, 16, Rgba{255, 255, 255, 0}))).value.value();
    // The small margin leaves room for compression error around black.
    EXPECT_LT(hidden.pixel(8, 8).r, 8);
}

// A 6 × 4 picture turned to the right must be stored as 4 × 6 and read back as Up. The PNG can be
// compared with upright() pixel by pixel, the JPEG only by its size.
TEST(ImageCodec, EncodersDrawTheOrientationIn) {
    Image turned = patternedImage(6, 4, true);
    turned.setOrientation(Orientation::Right);
    const Image png = Image::decode(pngOf(turned)).value.value();
    EXPECT_EQ(png.orientation(), Orientation::Up);
    EXPECT_EQ(png, turned.upright());
    const Image jpeg = Image::decode(jpegOf(turned)).value.value();
    EXPECT_EQ(jpeg.width(), 4);
    EXPECT_EQ(jpeg.height(), 6);

    EXPECT_EQ(Image().encodePng().error->code, static_cast<int64_t>(MediaErrorCode::InvalidArgument));
    EXPECT_EQ(Image().encodeJpeg(0.8).error->code, static_cast<int64_t>(MediaErrorCode::InvalidArgument));
}

TEST(ImageCodec, JpegTakesItsOrientationFromExifInEitherByteOrder) {
    // One plain file serves all cases; tag 0x0112 is the EXIF orientation and type 3 a 16-bit
    // short.
    const Bytes plain = jpegOf(patternedImage(8, 6, true));
    for (const bool bigEndian : {false, true}) {
        for (int exif = 1; exif <= 8; ++exif) {
            SCOPED_TRACE(testing::Message() << "exif " << exif << (bigEndian ? " MM" : " II"));
            const auto decoded = Image::decode(withExif(plain, 0x0112, 3, static_cast<uint16_t>(exif), bigEndian));
            ASSERT_TRUE(decoded.ok()) << decoded.error->description;
            EXPECT_EQ(decoded.value->orientation(), platform::media::orientationFromExif(exif));
            EXPECT_EQ(decoded.value->width(), 8);  // the bitmap stays as stored
        }
    }
    // Damaged or foreign EXIF leaves the picture upright and readable.
    const Bytes odd[] = {
        withExif(plain, 0x0112, 3, 6, false, 4000),  // directory beyond the segment
        withExif(plain, 0x0112, 4, 6, true),         // orientation stored as a long
        withExif(plain, 0x0110, 3, 6, false),        // another tag
        withExif(plain, 0x0112, 3, 99, true),        // a value no orientation has
    };
    for (const Bytes& jpeg : odd) {
        const auto decoded = Image::decode(jpeg);
        ASSERT_TRUE(decoded.ok()) << decoded.error->description;
        EXPECT_EQ(decoded.value->orientation(), Orientation::Up);
    }
}

TEST(ImageCodec, DamagedOrOversizedDataGivesAnErrorNotAPicture) {
    const Bytes png = pngOf(patternedImage(40, 30));
    const Bytes jpeg = jpegOf(patternedImage(40, 30, true));
    struct Case {
        const char* name;
        Bytes data;
        MediaErrorCode code;
    };
    // 10000 × 5001 is 50,010,000 pixels, just past the limit, while 100000 × 100000 does not even
    // fit in 32 bits. The claiming files hold only a small picture's data, so TooLarge rather than
    // InvalidData shows that the header is judged before the pixels are missed.
    const Case cases[] = {
        {"zero bytes", {}, MediaErrorCode::InvalidData},
        {"text", platform::bytesOf("hello, not a picture"), MediaErrorCode::InvalidData},
        {"PNG signature alone", truncated(png, 8), MediaErrorCode::InvalidData},
        {"truncated PNG", truncated(png, png.size() / 2), MediaErrorCode::InvalidData},
        {"truncated JPEG", truncated(jpeg, jpeg.size() / 2), MediaErrorCode::InvalidData},
        {"JPEG start marker alone", truncated(jpeg, 3), MediaErrorCode::InvalidData},
        {"PNG claiming 100000 x 100000", pngClaiming(100000, 100000), MediaErrorCode::TooLarge},
        {"PNG one row over 50 megapixels", pngClaiming(10000, 5001), MediaErrorCode::TooLarge},
        {"JPEG claiming 65000 x 65000", jpegClaiming(65000, 65000), MediaErrorCode::TooLarge},
        {"JPEG one row over 50 megapixels", jpegClaiming(10000, 5001), MediaErrorCode::TooLarge},
    };
    for (const Case& c : cases) {
        const auto decoded = Image::decode(c.data);
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error->domain, platform::media::kErrorDomain) << c.name;
        EXPECT_EQ(decoded.error->code, static_cast<int64_t>(c.code)) << c.name << ": " << decoded.error->description;
        EXPECT_FALSE(decoded.value.has_value()) << c.name;
    }
}

TEST(ImageCodec, FilesMissingOnlyTheirEndMarkerStillDecode) {
    const Bytes png = pngOf(patternedImage(16, 16));
    const Bytes jpeg = jpegOf(patternedImage(16, 16, true));
    // These two checks prove that the cuts below remove exactly the end marker: the IEND chunk is
    // 12 bytes with no data, its type 8 bytes from the end, and the JPEG marker is 2 bytes.
    ASSERT_EQ(Bytes(png.end() - 8, png.end() - 4), platform::bytesOf("IEND"));
    ASSERT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), (Bytes{0xFF, 0xD9}));
    for (const auto& [whole, cut] : {std::pair{png, png.size() - 12}, std::pair{jpeg, jpeg.size() - 2}}) {
        const auto decoded = Image::decode(truncated(whole, cut));
        ASSERT_TRUE(decoded.ok()) << decoded.error->description;
        EXPECT_EQ(*decoded.value, Image::decode(whole).value.value());
    }
}

// Damaged copies of real files, from a fixed seed: the decoders answer a picture or an error, never crash.
// Run under the sanitizer build this also checks that no damaged file reads or writes out of bounds.
TEST(ImageCodec, MutatedFilesNeverCrashTheDecoders) {
    Image turned = patternedImage(24, 17, true);
    turned.setOrientation(Orientation::Left);
    const Bytes fixtures[] = {
        pngOf(patternedImage(24, 17)),
        jpegOf(patternedImage(24, 17, true)),
        withExif(jpegOf(turned), 0x0112, 3, 6, true),
        fixtureBytes("interlaced_palette.png"),
        fixtureBytes("progressive_gray.jpg"),
    };
    // The fixed seed makes a failure repeatable with the same standard library; the distribution's
    // results may differ in another.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1. n must not be 0, or n - 1 would wrap; the check for an empty fixture below
    // ensures that, as each round starts from a full copy.
    const auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    int decodedCount = 0;
    int refusedCount = 0;
    for (const Bytes& fixture : fixtures) {
        ASSERT_FALSE(fixture.empty());
        for (int round = 0; round < 700; ++round) {
            Bytes data = fixture;
            switch (round % 4) {
                case 0:  // a few flipped bytes
                    // The mask is 1 to 255 and never 0, so each single flip changes its byte.
                    for (size_t n = 1 + below(4); n > 0; --n) data[below(data.size())] ^= static_cast<uint8_t>(1 + below(255));
                    break;
                case 1: {  // a run overwritten with noise
                    const size_t start = below(data.size());
                    const size_t end = std::min(data.size(), start + 1 + below(32));
                    for (size_t i = start; i < end; ++i) data[i] = static_cast<uint8_t>(below(256));
                    break;
                }
                case 2:  // cut anywhere
                    // The new size is always smaller than the old one and may be 0.
                    data.resize(below(data.size()));
                    break;
                case 3: {  // a slice repeated
                    const size_t start = below(data.size());
                    // Copied out first, because a vector must not insert a range of its own
                    // elements into itself.
                    const Bytes slice(data.begin() + static_cast<std::ptrdiff_t>(start),
                                      data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), start + 1 + below(64))));
                    data.insert(data.begin() + static_cast<std::ptrdiff_t>(below(data.size())), slice.begin(), slice.end());
                    break;
                }
            }
            // 'P' is the second byte of the PNG signature. Even rounds are kinds 0 and 2, so
            // flipped and cut PNGs are resealed, while overwritten and repeated ones go in with
            // the checksums they have.
            if (data.size() > 8 && data[1] == 'P' && round % 2 == 0) resealPngChunks(data);
            const auto decoded = Image::decode(data);
            if (decoded.ok()) {
                ++decodedCount;
                const Image& image = *decoded.value;
                // Widened before multiplying, so that the product cannot overflow an int.
                ASSERT_LE(static_cast<int64_t>(image.width()) * image.height(), platform::media::kMaxImagePixels);
                ASSERT_FALSE(image.empty());
            } else {
                ++refusedCount;
                ASSERT_EQ(decoded.error->domain, platform::media::kErrorDomain);
            }
        }
    }
    // Both outcomes happen, so the mutations reach past the first checks.
    EXPECT_GT(decodedCount, 0);
    EXPECT_GT(refusedCount, 0);
}
