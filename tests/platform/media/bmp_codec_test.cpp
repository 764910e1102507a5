/*
 * Checks the BMP decoder against bitmaps built in memory, so no fixture files are needed. A spec
 * and the gradient colour function go through makeBmp, and decodeBmp then has to give back the
 * same colours at the same places, or the expected error code for input it refuses.
 */
#include <gtest/gtest.h>

#include "platform/foundation/bytes.h"
#include "platform/media/bmp_codec.h"
#include "platform/media/media_error.h"
#include "tests/support/bmp_maker.h"

namespace platform::media {
namespace {

using tandivo::test::BmpSpec;
using tandivo::test::makeBmp;

// A colour that differs at every pixel, so a flipped or shifted row shows.
uint32_t gradient(int x, int y) {
    // Red grows by 0x10 per column and green by 0x20 per row, so (2, 1) gives 0x20207F. Colours
    // stay distinct while x is below 16 and y below 8.
    return static_cast<uint32_t>(0x10 * x) << 16 | static_cast<uint32_t>(0x20 * y) << 8 | 0x7F;
}

TEST(BmpCodec, ReadsUncompressed24And32BitRowsInEitherOrder) {
    const struct {
        const char* name;
        BmpSpec spec;
    } cases[] = {
        {"24 bits, bottom-up, padded rows", {3, 2, 24, 0, false}},
        {"24 bits, top-down", {3, 2, 24, 0, true}},
        {"32 bits with a zero fourth byte", {2, 3, 32, 0, false}},
    };
    // A 3-pixel row at 24 bits takes 9 bytes and is padded to 12. Alpha must come out as 0xFF even
    // where the stored fourth byte is zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeBmp(bytesOf(makeBmp(c.spec, gradient)));
        ASSERT_TRUE(decoded.ok()) << decoded.error->text();
        ASSERT_EQ(decoded.value->width(), c.spec.width);
        ASSERT_EQ(decoded.value->height(), c.spec.height);
        for (int y = 0; y < c.spec.height; ++y) {
            for (int x = 0; x < c.spec.width; ++x) {
                const uint32_t rgb = gradient(x, y);
                EXPECT_EQ(decoded.value->pixel(x, y),
                          (Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8 & 0xFF),
                                static_cast<uint8_t>(rgb & 0xFF), 0xFF}))
                    << x << "," << y;
            }
        }
    }
}

TEST(BmpCodec, OtherBitmapsAndDamagedDataAnswerAnErrorNotAPicture) {
    const std::string good = makeBmp({4, 4, 24, 0, false}, gradient);
    // In the last case offsets 18 and 22 are the header's width and height, both overwritten with
    // 65535. The explicit length 4 keeps the zero bytes in the string.
    const struct {
        const char* name;
        std::string bytes;
        MediaErrorCode code;
    } cases[] = {
        {"8 bits with a palette", makeBmp({4, 4, 8, 0, false}, gradient), MediaErrorCode::Unsupported},
        {"run-length compressed", makeBmp({4, 4, 24, 1, false}, gradient), MediaErrorCode::Unsupported},
        {"cut inside the pixels", good.substr(0, good.size() - 5), MediaErrorCode::InvalidData},
        {"cut inside the header", good.substr(0, 30), MediaErrorCode::InvalidData},
        {"no pixels", makeBmp({0, 4, 24, 0, false}, gradient), MediaErrorCode::InvalidData},
        {"not a bitmap", "GIF89a", MediaErrorCode::InvalidData},
        {"over the pixel limit", makeBmp({1, 1, 24, 0, false}, gradient).replace(18, 4, std::string("\xff\xff\x00\x00", 4))
                                     .replace(22, 4, std::string("\xff\xff\x00\x00", 4)),
         MediaErrorCode::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decodeBmp(bytesOf(c.bytes));
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error->code, static_cast<int64_t>(c.code));
    }
}

}  // namespace
}  // namespace platform::media
