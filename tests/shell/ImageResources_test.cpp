// The application's own pictures by name, and the visible placeholder for a name that is missing or not a
// plain file name.
#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "shell/ImageResources.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

TEST_F(UiTest, PicturesAreReadByPlainNameAndAnythingElseShowsAPlaceholder) {
    platform::LogCapture log;
    onMain([&] {
        const auto profile = ImageResources::imageNamed("empty_profile.png");
        EXPECT_EQ(profile.width(), 200);
        EXPECT_EQ(profile.height(), 200);
        EXPECT_FALSE(log.contains("ImageResources"));

        for (const std::string name : {"missing.png", "../rules/database.rules.json", "/etc/passwd", ".hidden.png", ""}) {
            log.clear();
            const auto placeholder = ImageResources::imageNamed(name);
            EXPECT_EQ(placeholder.width(), 100) << name;
            EXPECT_TRUE(log.contains("no picture named \"" + name + "\"")) << name;
        }
    });
}

// Every answer for a name is the file's picture, whatever a screen did to the copy it was given before.
TEST_F(UiTest, APictureChangedWhereItIsShownIsReadAgainAsTheFileHasIt) {
    onMain([&] {
        // The file's centre pixel is a near-white grey.
        const platform::media::Rgba centre{249, 250, 251, 255};
        auto first = ImageResources::imageNamed("empty_profile.png");
        ASSERT_EQ(first.pixel(100, 100), centre);
        first.setPixel(100, 100, platform::media::Rgba{255, 0, 0, 255});
        const auto second = ImageResources::imageNamed("empty_profile.png");
        EXPECT_EQ(second.pixel(100, 100), centre);
        EXPECT_EQ(second.width(), 200);
    });
}

}  // namespace
}  // namespace tandivo::test
