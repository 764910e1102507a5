#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/stop_request.h"
#include "tests/support/file_text.h"
#include "tests/support/pending_stop.h"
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
    write(folder.path() / "at_its_bound", "12345678");
    std::filesystem::create_directories(folder.path() / "folder_in_its_place");
    ::mkfifo((folder.path() / "pipe_in_its_place").c_str(), 0600);
    TempFolder outside;
    write(outside.path() / "elsewhere", "held");
    std::filesystem::create_symlink(outside.path() / "elsewhere", folder.path() / "link_to_a_file");
    std::filesystem::create_symlink(outside.path() / "nothing", folder.path() / "link_to_nothing");
    std::filesystem::create_symlink("/dev/zero", folder.path() / "link_to_a_device");
    write(outside.path() / "named_twice", "held");
    std::filesystem::create_hard_link(outside.path() / "named_twice", folder.path() / "second_name");
    const char* const aLink = "is a link, which is never followed out of the data folder";

    struct Case {
        const char* name;
        std::optional<std::string> contents;  // for a file that can be used
        const char* why;                       // for one that cannot
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, nullptr},
        {"kept", "held", nullptr},
        {"empty", "", nullptr},
        {"at_its_bound", "12345678", nullptr},
        {"folder_in_its_place", std::nullopt, "cannot be opened for reading and writing (Is a directory)"},
        {"pipe_in_its_place", std::nullopt, "is not a regular file"},
        {"link_to_a_file", std::nullopt, aLink},
        {"link_to_nothing", std::nullopt, aLink},
        {"link_to_a_device", std::nullopt, aLink},
        {"second_name", std::nullopt, "has 2 names, so a write through it would change a file elsewhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / c.name;
        const auto read = platform::readKeptFile(path, {8, "test"});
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
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "nothing")) << "no file made through a link";
    EXPECT_EQ(tandivo::test::fileText(outside.path() / "elsewhere"), "held");
    EXPECT_EQ(tandivo::test::fileText(outside.path() / "named_twice"), "held");
    EXPECT_EQ(std::filesystem::hard_link_count(folder.path() / "second_name"), 2u) << "both names left as they were";
}

// Past its bound a file is damage, told from its size: set aside unread and answered as missing, so that
// its owner starts a fresh one; read in pieces, the same.
TEST(KeptFiles, AFilePastItsBoundIsSetAsideUnreadAndReadsAsMissing) {
    TempFolder folder;
    const auto file = folder.path() / "state.json";
    for (const bool inPieces : {false, true}) {
        SCOPED_TRACE(inPieces ? "in pieces" : "whole");
        write(file, "123456789");
        platform::LogCapture log;
        bool missing = false;
        if (inPieces) {
            size_t pieces = 0;
            const auto read = platform::readKeptFileInPieces(file, {8, "test"}, [&](std::string_view) { ++pieces; });
            ASSERT_TRUE(read.ok());
            missing = !*read.value && pieces == 0;
        } else {
            const auto read = platform::readKeptFile(file, {8, "test"});
            ASSERT_TRUE(read.ok());
            missing = !read.value->has_value();
        }
        EXPECT_TRUE(missing);
        EXPECT_FALSE(std::filesystem::exists(file));
        const auto aside = std::string(inPieces ? "state.json.damaged-2" : "state.json.damaged-1");
        EXPECT_EQ(tandivo::test::fileText(folder.path() / aside), "123456789");
        EXPECT_TRUE(log.contains("test: " + file.string() + " is damaged (9 bytes, past its bound of 8); moved it aside as " + aside));
    }
}

TEST(KeptFiles, AStopAskedWhileAFileIsReadLeavesTheRestUnreadAndTheFileAsItWas) {
    TempFolder folder;
    const auto file = folder.path() / "log";
    const std::string contents(1 << 20, 'x');  // 16 pieces
    write(file, contents);
    platform::endKeptReadsOnStop();
    const std::string unread = file.string() + " was left unread, since a stop was asked while it was read";
    size_t pieces = 0;
    const auto count = [&](std::string_view) { ++pieces; };
    {
        SCOPED_TRACE("no stop asked");
        const auto read = platform::readKeptFileInPieces(file, {2 << 20, "test"}, count);
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(*read.value);
        EXPECT_EQ(pieces, 16u);
    }
    {
        SCOPED_TRACE("a stop asked");
        tandivo::test::PendingStop stop;
        pieces = 0;
        const auto inPieces = platform::readKeptFileInPieces(file, {2 << 20, "test"}, count);
        ASSERT_FALSE(inPieces.ok());
        EXPECT_EQ(inPieces.error->description, unread);
        EXPECT_EQ(pieces, 1u);
        const auto whole = platform::readKeptFile(file, {2 << 20, "test"});
        ASSERT_FALSE(whole.ok());
        EXPECT_EQ(whole.error->description, unread);
    }
    EXPECT_EQ(tandivo::test::fileText(file), contents);
    const auto again = platform::readKeptFile(file, {2 << 20, "test"});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ((*again.value)->size(), size_t(1) << 20);
}

// Once the run has taken the stop signal from where it waited, nothing waits any more, and reads still end
// at their next piece. (In a process of its own: a stop taken is taken for the rest of the process.)
TEST(KeptFiles, AStopTheRunTookEndsReadsAsOneWaitingDoes) {
    TempFolder folder;
    const auto file = folder.path() / "log";
    write(file, std::string(1 << 17, 'x'));  // 2 pieces
    EXPECT_EXIT(
        {
            platform::endKeptReadsOnStop();
            platform::noteStopTaken();
            const auto read = platform::readKeptFile(file, {1 << 20, "test"});
            std::exit(!read.ok() && read.error->description == file.string() + " was left unread, since a stop was asked while it was read" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Without a point asked for (TANDIVO_STOP_AT unset, as in every run but the stop sweeps'), passing one says
// nothing and sends nothing.
TEST(KeptFiles, APointPassedWithNoStopAskedForSaysNothing) {
    ASSERT_EQ(std::getenv("TANDIVO_STOP_AT"), nullptr);
    ::testing::internal::CaptureStdout();
    platform::passStopPoint("a point of the test");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(platform::stopAsked());
}

// A read that fails is an error naming the file, never the file's end, read whole or in pieces: here the
// memory of the process itself, a file of no size whose first byte stands in no page, which the kernel
// answers with an input/output error.
TEST(KeptFiles, AReadThatFailsIsAnErrorNeverTheFilesEnd) {
    const std::filesystem::path file = "/proc/self/mem";
    const std::string why = file.string() + " cannot be read (Input/output error)";
    const auto whole = platform::readKeptFile(file, {64, "test"});
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error->description, why);
    const auto inPieces = platform::readKeptFileInPieces(file, {64, "test"}, [](std::string_view) {});
    ASSERT_FALSE(inPieces.ok());
    EXPECT_EQ(inPieces.error->description, why);
}

// Folders of its own it may not use whole: the data folder it may enter and write into but not list (mode
// 0300) cannot be looked through, never taken for one that holds nothing to check; one below it that it may
// list and enter but not write into (mode 0500) would keep nothing written there. Each is refused.
TEST(KeptFiles, TheFolderWalkRefusesAFolderItCannotLookThroughOrWriteInto) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run as";
    struct Case {
        const char* below;  // the folder, below the data folder
        int mode;
        const char* why;
    };
    const Case cases[] = {
        {"", 0300, " cannot be looked through (Permission denied)"},
        {"auth", 0500, " cannot be listed, entered and written into (Permission denied)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const auto data = folder.path() / "data";
        write(data / "auth" / "token_secret", "secret");
        tandivo::test::giveTo(*user, data);
        const auto refused = *c.below ? data / c.below : data;
        std::filesystem::permissions(refused, std::filesystem::perms(c.mode));
        EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
            const auto walked = platform::checkKeptFolder(data);
            return walked && walked->description == refused.string() + c.why;
        }));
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
        const auto read = platform::readKeptFile(file, {64, "test"});
        const auto walked = platform::checkKeptFolder(folder.path() / "data");
        const std::string why = file.string() + " cannot be opened for reading and writing (Permission denied)";
        return !read.ok() && read.error->description == why && walked && walked->description == why;
    }));
}

// Past its bound, a file that cannot be moved aside (its folder is not the user's to write into) is an error,
// never answered as missing: its owner would then write a fresh one over it.
TEST(KeptFiles, AFileThatCannotBeMovedAsideIsAnErrorNeverAMissingOne) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run as";
    TempFolder folder;
    const auto file = folder.path() / "data" / "state.json";
    write(file, "123456789");
    tandivo::test::giveTo(*user, file);
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0755));
    EXPECT_TRUE(tandivo::test::runAs(*user, [&] { return !platform::readKeptFile(file, {8, "test"}).ok(); }));
    EXPECT_EQ(tandivo::test::fileText(file), "123456789");
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged-1"));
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

// A link is refused wherever it stands under the folder and whatever it leads to: to a folder, to nothing.
TEST(KeptFiles, TheFolderWalkRefusesEveryLink) {
    TempFolder outside;
    for (const bool toAFolder : {false, true}) {
        SCOPED_TRACE(toAFolder ? "to a folder" : "to nothing");
        TempFolder folder;
        const auto data = folder.path() / "data";
        write(data / "auth" / "token_secret", "secret");
        const auto link = data / "devices" / (toAFolder ? "phone" : "phone.sqlite-wal");
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(toAFolder ? outside.path() : outside.path() / "nothing", link);
        const auto refused = platform::checkKeptFolder(data);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->description, link.string() + " is a link, which is never followed out of the data folder");
    }
}

// A file with a second name is refused by the walk wherever the other name stands (outside the folder, or
// beside it as another kept file): a journal appends and the store writes in place, so a write through one
// name would change the other's file. Both names are left as they were.
TEST(KeptFiles, TheFolderWalkRefusesAFileWithASecondName) {
    TempFolder outside;
    for (const bool otherOutside : {true, false}) {
        SCOPED_TRACE(otherOutside ? "outside the folder" : "in the folder");
        TempFolder folder;
        const auto data = folder.path() / "data";
        const auto journal = data / "devices" / "phone" / "library" / "database" / "requests.log";
        write(journal, "held\n");
        const auto other = otherOutside ? outside.path() / "requests.log" : data / "auth" / "token_secret";
        std::filesystem::create_directories(other.parent_path());
        std::filesystem::create_hard_link(journal, other);
        const auto refused = platform::checkKeptFolder(data);
        ASSERT_TRUE(refused);
        const std::string why = " has 2 names, so a write through it would change a file elsewhere";
        if (otherOutside) {
            EXPECT_EQ(refused->description, journal.string() + why);
        } else {
            EXPECT_TRUE(refused->description == journal.string() + why || refused->description == other.string() + why)
                << refused->description;
        }
        EXPECT_EQ(tandivo::test::fileText(journal), "held\n");
        EXPECT_EQ(std::filesystem::hard_link_count(journal), 2u);
        std::filesystem::remove(other);
        EXPECT_FALSE(platform::checkKeptFolder(data)) << "with one name again, it passes";
    }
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
        {"cache.json.tmp-2147483649-0", false},    // no process's: past every pid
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
