#pragma once
// The screens the UI tests check, kept for a person to look at: with TANDIVO_UI_PNGS=<folder> set, every
// picture a test takes of a screen is also written into that folder under its file name. The one place
// every test folder reads the variable from.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

class UiRobot;

// The folder named by TANDIVO_UI_PNGS, or nothing when it is unset or empty.
std::optional<std::filesystem::path> uiPngsFolder();

// Writes picture as <folder>/<fileName> when TANDIVO_UI_PNGS names a folder; answers the write's error, and
// nothing when it is unset.
platform::OptionalError keepUiPng(const platform::media::Image& picture, const std::string& fileName);

// A test's PNGs of its main states: each written (and checked to be) into a temporary folder of the test's
// own, and kept in TANDIVO_UI_PNGS when set.
class SnapshotFolder {
public:
    void snapshot(UiRobot& robot, const std::string& fileName);

private:
    TempFolder folder_;
};

}  // namespace tandivo::test
