#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "tests/support/plain_user.h"
#include "tests/support/test_world.h"

using tandivo::test::TempFolder;

namespace {

// A pid no process has: above the kernel's largest.
constexpr const char* kGonePid = "2147483646";

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(KeptFiles, AMissingFileIsNothingAndOneInTheWayIsAnErrorNamingIt) {
    TempFolder folder;
    write(folder.path() / "kept", "held");
    write(folder.path() / "empty", "");
    std::filesystem::create_directories(folder.path() / "folder_in_its_place");
    ::mkfifo((folder.path() / "pipe_in_its_place").c_str(), 0600);

    struct Case {
        const char* name;
        std::optional<std::string> contents;  // for a file that can be used
        const char* why;                       // for one that cannot
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, nullptr},
        {"kept", "held", nullptr},
        {"empty", "", nullptr},
        {"folder_in_its_place", std::nullopt, "cannot be opened for reading and writing (Is a directory)"},
        {"pipe_in_its_place", std::nullopt, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / c.name;
        const auto read = platform::readKeptFile(path);
        const auto checked = platform::checkKeptFile(path);
        if (c.why) {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error->description, path.string() + " " + c.why);
            ASSERT_TRUE(checked);
            EXPECT_EQ(checked->description, read.error->description);
            continue;
        }
        ASSERT_TRUE(read.ok()) << read.error->text();
        EXPECT_FALSE(checked);
        ASSERT_EQ(read.value->has_value(), c.contents.has_value());
        if (c.contents) {
            EXPECT_EQ(platform::textOf(**read.value), *c.contents);
        }
    }
}

TEST(KeptFiles, AFileThePlainUserMayNotOpenIsNoMissingOne) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run as";
    TempFolder folder;
    const auto file = folder.path() / "data" / "token_secret";
    write(file, "secret");
    tandivo::test::giveTo(*user, folder.path() / "data");
    tandivo::test::makeUnusable(file);
    EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
        const auto read = platform::readKeptFile(file);
        const auto walked = platform::checkKeptFolder(folder.path() / "data");
        const std::string why = file.string() + " cannot be opened for reading and writing (Permission denied)";
        return !read.ok() && read.error->description == why && walked && walked->description == why;
    }));
}

TEST(KeptFiles, TheFolderWalkNamesTheFirstUnusableEntryAndPassesOverLeftovers) {
    TempFolder folder;
    const auto data = folder.path() / "data";
    EXPECT_FALSE(platform::checkKeptFolder(data)) << "a missing folder passes";
    EXPECT_FALSE(std::filesystem::exists(data)) << "and is not made";
    write(data / "auth" / "token_secret", "secret");
    write(data / "devices" / "phone" / "library" / "user_defaults.json", "{}");
    EXPECT_FALSE(platform::checkKeptFolder(data));

    // Under any other name a pipe would be refused.
    ::mkfifo((data / "auth" / (std::string("token_secret.tmp-") + kGonePid + "-0")).c_str(), 0600);
    EXPECT_FALSE(platform::checkKeptFolder(data)) << "a leftover of an interrupted replacement is not looked at";

    const auto inTheWay = data / "devices" / "phone" / "library" / "auth_session.json";
    ::mkfifo(inTheWay.c_str(), 0600);
    const auto refused = platform::checkKeptFolder(data);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, inTheWay.string() + " is not a regular file");
}

// A folder where only a file is ever kept is refused like a file that cannot be opened; the same folder
// name elsewhere, and a file in the place, pass.
TEST(KeptFiles, TheFolderWalkRefusesAFolderStandingInAFilesPlace) {
    TempFolder folder;
    const auto data = folder.path() / "data";
    const std::vector<std::string> places = {"auth/token_secret", "devices/*/documents/*.sqlite"};
    write(data / "auth" / "token_secret", "secret");
    write(data / "devices" / "phone" / "documents" / "notes" / "store.sqlite", "held");
    EXPECT_FALSE(platform::checkKeptFolder(data, places)) << "a pattern's star stops at a slash";

    const auto store = data / "devices" / "phone" / "documents" / "store.sqlite";
    std::filesystem::create_directories(store);
    const auto refused = platform::checkKeptFolder(data, places);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, store.string() + " is a folder where a file is kept");
    EXPECT_FALSE(platform::checkKeptFolder(data)) << "no places given, no folder refused";
}

TEST(KeptFiles, OnlyTheLeftoversOfEndedProcessesAreRemoved) {
    TempFolder folder;
    const std::string ours = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool leftover;
    };
    const std::vector<Case> cases = {
        {std::string("token_secret.tmp-") + kGonePid + "-0", true},
        {std::string("deep/er/cache.json.tmp-") + kGonePid + "-17", true},
        {"cache.json.tmp-" + ours + "-3", false},  // still ours: its rename may yet come
        {"cache.json.tmp-1-0", false},             // a running process's
        {"cache.json.tmp-x-0", false},
        {std::string("cache.json.tmp-") + kGonePid + "-", false},
        {std::string("cache.json.tmp-") + kGonePid, false},
        {std::string(".tmp-") + kGonePid + "-0", false},
        {"notes.txt", false},
    };
    for (const auto& c : cases) {
        write(folder.path() / c.name, "x");
        EXPECT_EQ(platform::isReplaceLeftover(folder.path() / c.name), c.leftover) << c.name;
    }

    EXPECT_EQ(platform::removeReplaceLeftovers(folder.path()), 2u);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(folder.path() / c.name), !c.leftover) << c.name;
}

}  // namespace
