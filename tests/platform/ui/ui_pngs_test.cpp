// TANDIVO_UI_PNGS: the one variable that makes every test folder keep the screens it checks.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/ui/screen_test.h"
#include "tests/support/ui/ui_pngs.h"

namespace tandivo::test {
namespace {

class UiPngsTest : public ScreenTest {
protected:
    void SetUp() override {
        // Copied into a string because setenv may invalidate the pointer getenv returned. An empty
        // optional means the variable was not set at all, which TearDown restores with unsetenv.
        if (const char* set = std::getenv("TANDIVO_UI_PNGS")) before_ = set;
        install(navigationWith(screen("Kept")));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a value left behind would reach the
        // tests that run after this one.
        if (before_) ::setenv("TANDIVO_UI_PNGS", before_->c_str(), 1);
        else ::unsetenv("TANDIVO_UI_PNGS");
    }

    std::optional<std::string> before_;
    TempFolder kept_;
};

TEST_F(UiPngsTest, TheScreensOfEveryFixtureGoIntoTheNamedFolderAndNowhereWhenUnset) {
    ::setenv("TANDIVO_UI_PNGS", kept_.path().c_str(), 1);
    // One SnapshotFolder is used for the whole test, so the later checks also show that a changed
    // variable takes effect on an object that already exists.
    SnapshotFolder snapshots;
    snapshots.snapshot(robot, "a-state.png");
    robot.picture("checked");
    EXPECT_TRUE(std::filesystem::is_regular_file(kept_.path() / "a-state.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(kept_.path() / "checked.png"));

    // Both ways of switching off use the same two file names, so one look at the folder after the
    // loop covers both.
    for (const bool empty : {true, false}) {
        if (empty) ::setenv("TANDIVO_UI_PNGS", "", 1);
        else ::unsetenv("TANDIVO_UI_PNGS");
        snapshots.snapshot(robot, "not-kept.png");
        robot.picture("not-kept-either");
    }
    EXPECT_FALSE(std::filesystem::exists(kept_.path() / "not-kept.png"));
    EXPECT_FALSE(std::filesystem::exists(kept_.path() / "not-kept-either.png"));
}

}  // namespace
}  // namespace tandivo::test
