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

}  // namespace
}  // namespace tandivo::test
