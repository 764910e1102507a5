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

// A test's pictures of its main states: the screen is drawn every time, so every state's drawing runs in
// the test; it becomes a PNG only where a person asked to keep it (TANDIVO_UI_PNGS).
class SnapshotFolder {
public:
    void snapshot(UiRobot& robot, const std::string& fileName);
};

}  // namespace tandivo::test
