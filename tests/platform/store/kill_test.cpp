#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/platform/store/store_fixture.h"

namespace platform::store::test {
namespace {

// The child: saves rows 1, 2, 3, ... one per save, and reports each number on the pipe once its save
// has returned. Runs until killed.
[[noreturn]] void saveRowsUntilKilled(const std::filesystem::path& file, int reportFd) {
    Store store(file, messageModel());
    if (store.open()) _exit(2);
    for (int64_t n = 1; n < 1'000'000; ++n) {
        auto object = store.context().insert(kMessage);
        if (!object.ok() || object.value->set("timestamp", n) || store.context().save()) _exit(3);
        if (::write(reportFd, &n, sizeof n) != sizeof n) _exit(4);
    }
    _exit(0);
}

TEST_F(StoreTest, EveryRowWhoseSaveReturnedSurvivesAKilledProcess) {
    std::mt19937_64 random(tandivo::test::TestWorld::seedFromEnvironment());
    const int64_t killAfter = std::uniform_int_distribution<int64_t>(20, 400)(random);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        saveRowsUntilKilled(file(), pipeFds[1]);
    }
    ::close(pipeFds[1]);

    int64_t returned = 0;
    int64_t n = 0;
    while (returned < killAfter && ::read(pipeFds[0], &n, sizeof n) == sizeof n) returned = n;
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own with " << status;
    // Reports already in the pipe are saves that returned before the kill.
    while (::read(pipeFds[0], &n, sizeof n) == sizeof n) returned = n;
    ::close(pipeFds[0]);
    ASSERT_GE(returned, killAfter);

    open();
    auto rows = context().fetch(FetchRequest{kMessage, std::nullopt, {{"timestamp", true}}});
    ASSERT_TRUE(rows.ok());
    // Every returned save is there, and at most the one save in flight beyond it, with no gap.
    ASSERT_GE(int64_t(rows.value->size()), returned);
    ASSERT_LE(int64_t(rows.value->size()), returned + 1);
    for (size_t i = 0; i < rows.value->size(); ++i) EXPECT_EQ(rows.value->at(i).integer("timestamp"), int64_t(i) + 1);
}

}  // namespace
}  // namespace platform::store::test
