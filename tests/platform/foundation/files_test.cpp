#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "tests/support/file_mode.h"
#include "tests/support/killed_process.h"
#include "tests/support/test_world.h"

using tandivo::test::modeOf;
using tandivo::test::TempFolder;

namespace {

TEST(Files, EnsureFolderMakesEveryMissingLevelOwnerOnlyAndNarrowsAnOpenOne) {
    TempFolder folder;
    const auto deep = folder.path() / "a" / "b" / "c";
    ASSERT_FALSE(platform::ensureFolder(deep));
    EXPECT_EQ(modeOf(folder.path() / "a"), 0700u);
    EXPECT_EQ(modeOf(deep), 0700u);

    ::chmod(deep.c_str(), 0755);
    ASSERT_FALSE(platform::ensureFolder(deep));
    EXPECT_EQ(modeOf(deep), 0700u);

    std::ofstream(folder.path() / "file") << "x";
    ::chmod((folder.path() / "file").c_str(), 0644);
    auto error = platform::ensureFolder(folder.path() / "file" / "below");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "posix");
    // A file where the folder is asked for is no folder, and is left as it was.
    error = platform::ensureFolder(folder.path() / "file");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOTDIR);
    EXPECT_EQ(modeOf(folder.path() / "file"), 0644u);
}

TEST(Files, AtomicWriteReplacesWholeWithTheExactModeAndLeavesNoTempFile) {
    TempFolder folder;
    const auto file = folder.path() / "session.json";
    const mode_t oldMask = ::umask(0077);
    ASSERT_FALSE(platform::writeFileAtomically(file, platform::bytesOf("first"), 0644));
    ::umask(oldMask);
    EXPECT_EQ(modeOf(file), 0644u) << "the umask does not change the asked mode";

    ASSERT_FALSE(platform::writeFileAtomically(file, platform::bytesOf("second, longer"), 0600,
                                               platform::Durability::Process));
    EXPECT_EQ(platform::textOf(*platform::readFile(file)), "second, longer");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

    // A folder in the file's place is never replaced: the write fails, and leaves no temp file beside it.
    const auto taken = folder.path() / "taken";
    std::filesystem::create_directories(taken / "inside");
    EXPECT_TRUE(platform::writeFileAtomically(taken, platform::bytesOf("lost"), 0600));
    EXPECT_TRUE(std::filesystem::is_directory(taken / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// A piece the disk refuses (here the file-size limit) fails the whole write, even when the filler goes on
// with the next pieces: the file is left as it was, never written with a hole where that piece belongs.
TEST(Files, AWriteInPiecesFailsWithItsFirstFailingPieceWhateverItsFillerDoesAfter) {
    TempFolder folder;
    const auto file = folder.path() / "requests.json";
    ASSERT_FALSE(platform::writeFileAtomically(file, platform::bytesOf("as it was")));
    ASSERT_TRUE(tandivo::test::runThenKill([&] {
        if (!tandivo::test::limitFileSizes(10)) return false;
        return bool(platform::writeFileAtomicallyInPieces(file, [](const platform::PieceWriter& write) -> platform::OptionalError {
            (void)write("0123456789");
            (void)write("refused");  // past the limit; the filler takes no notice
            return std::nullopt;
        }));
    }));
    EXPECT_EQ(platform::textOf(*platform::readFile(file)), "as it was");
}

TEST(Files, AtomicWriteIntoAMissingFolderFailsAndCreatesNothing) {
    TempFolder folder;
    auto error = platform::writeFileAtomically(folder.path() / "missing" / "f", platform::bytesOf("x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

// A damaged file its owner writes anew in place is copied aside whole, under the next free name, and never
// given a second name (which would make a kept file unusable); the file itself is left as it was.
TEST(Files, ADamagedFileCopiedAsideIsAWholeCopyWithOneNameEach) {
    TempFolder folder;
    const auto file = folder.path() / "requests.log";
    std::string text;
    for (int line = 0; line < 20000; ++line) text += "record " + std::to_string(line) + "\n";  // some 250 KB
    std::ofstream(file, std::ios::binary) << text;
    for (const char* name : {"requests.log.damaged-1", "requests.log.damaged-2"}) {
        SCOPED_TRACE(name);
        const auto aside = platform::copyDamagedFileAside(file);
        ASSERT_TRUE(aside.ok()) << aside.error->text();
        EXPECT_EQ(*aside.value, folder.path() / name);
        EXPECT_EQ(platform::textOf(*platform::readFile(*aside.value)), text);
        EXPECT_EQ(modeOf(*aside.value), 0600u);
        EXPECT_EQ(std::filesystem::hard_link_count(*aside.value), 1u);
    }
    EXPECT_EQ(platform::textOf(*platform::readFile(file)), text);
    EXPECT_EQ(std::filesystem::hard_link_count(file), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << "no temp file left";

    const auto missing = platform::copyDamagedFileAside(folder.path() / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->code, ENOENT);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3) << "nothing made for a missing file";
}

TEST(Files, NewFilesNeverReplaceOneAndTakeTheNextFreeSuffix) {
    TempFolder folder;
    std::ofstream(folder.path() / "1700.pdf") << "kept";
    std::ofstream(folder.path() / "1700-2.pdf") << "kept too";
    std::vector<std::string> names;
    for (const char* contents : {"a", "b"}) {
        auto made = platform::writeNewFile(folder.path(), "1700", ".pdf", platform::bytesOf(contents));
        ASSERT_TRUE(made.ok()) << made.error->text();
        names.push_back(made.value->filename().string());
        EXPECT_EQ(platform::textOf(*platform::readFile(*made.value)), contents);
        EXPECT_EQ(modeOf(*made.value), 0600u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1700-1.pdf", "1700-3.pdf"}));
    EXPECT_EQ(platform::textOf(*platform::readFile(folder.path() / "1700.pdf")), "kept");
    EXPECT_EQ(platform::textOf(*platform::readFile(folder.path() / "1700-2.pdf")), "kept too");

    for (const char* stem : {"../up", "a/b", ""}) {
        SCOPED_TRACE(stem);
        auto refused = platform::writeNewFile(folder.path(), stem, stem[0] ? ".pdf" : "", platform::bytesOf("x"));
        EXPECT_FALSE(refused.ok());
    }
    EXPECT_FALSE(platform::writeNewFile(folder.path() / "missing", "f", ".pdf", platform::bytesOf("x")).ok());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 4);
}

// A folder that is missing is made, owner-only; one there is taken as it is.
TEST(Files, AWritableFolderMissingIsMade) {
    TempFolder folder;
    const auto made = folder.path() / "data" / "kept";
    EXPECT_FALSE(platform::checkWritableFolder(made));
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(modeOf(made), 0700u);
    EXPECT_FALSE(platform::checkWritableFolder(made));

    // Nothing is made in /proc, whoever asks: a folder missing there, or /proc itself, is refused, never taken
    // for one made or one written into.
    for (const char* unwritable : {"/proc/tandivo-data", "/proc"}) {
        const auto refused = platform::checkWritableFolder(unwritable);
        EXPECT_TRUE(refused && refused->code == ENOENT) << unwritable;
    }
}

TEST(Files, ReadFileAnswersNothingForAMissingFileOrAFolder) {
    TempFolder folder;
    EXPECT_FALSE(platform::readFile(folder.path() / "absent"));
    EXPECT_FALSE(platform::readFile(folder.path()));
    EXPECT_FALSE(platform::readFile("/dev/null")) << "a device is no file, even one that reads as empty";
    std::ofstream(folder.path() / "empty");
    auto empty = platform::readFile(folder.path() / "empty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(Files, PlainPathComponentsAreSingleNamesThatStayInTheirFolder) {
    for (const char* good : {"u1", "a.b", "...", "_chat", "-KxYz_09", "a b", "\"quoted\"", "%"}) {
        EXPECT_TRUE(platform::isPlainPathComponent(good)) << good;
    }
    for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "/", "../x", std::string("a\0b", 3)}) {
        EXPECT_FALSE(platform::isPlainPathComponent(bad)) << bad;
    }
}

}  // namespace
