/*
 * Reads the picture folder from the environment on each call and writes a rendered screen there
 * when one is named.
 */
#include "tests/support/ui/ui_pngs.h"

#include <cstdlib>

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
    // The extension is dropped because picture() appends its own: "login.png" is passed as "login"
    // and kept as "login.png".
    robot.picture(std::filesystem::path(fileName).stem().string());
}

}  // namespace tandivo::test
