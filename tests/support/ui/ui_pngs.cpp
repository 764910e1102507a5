#include "tests/support/ui/ui_pngs.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/snapshot.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

std::optional<std::filesystem::path> uiPngsFolder() {
    const char* folder = std::getenv("TANDIVO_UI_PNGS");
    if (!folder || !*folder) return std::nullopt;
    return std::filesystem::path(folder);
}

platform::OptionalError keepUiPng(const platform::media::Image& picture, const std::string& fileName) {
    const auto folder = uiPngsFolder();
    if (!folder) return std::nullopt;
    return platform::ui::Snapshot::writePng(picture, *folder / fileName);
}

void SnapshotFolder::snapshot(UiRobot& robot, const std::string& fileName) {
    EXPECT_EQ(robot.snapshot(folder_.path() / fileName), std::nullopt) << fileName;
    if (const auto keep = uiPngsFolder()) {
        EXPECT_EQ(robot.snapshot(*keep / fileName), std::nullopt) << fileName;
    }
}

}  // namespace tandivo::test
