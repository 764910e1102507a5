/*
 * Checks that a line given to the system log reaches the captures alive at that moment, and
 * standard error when no quiet capture holds it back. A capture records from its construction to
 * its destruction, so the scopes in these tests decide which lines each one sees.
 */
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/log.h"

using platform::LogCapture;
using platform::systemLog;

namespace {

TEST(SystemLog, NestedCapturesEachRecordWhileAlive) {
    LogCapture outer;
    systemLog("one");
    {
        LogCapture inner;
        // Both captures are alive here, so the line lands in each: the inner one does not hide it
        // from the outer.
        systemLog("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
    }
    systemLog("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(outer.contains("thr"));
    outer.clear();
    EXPECT_FALSE(outer.contains("one"));
}

TEST(SystemLog, CaptureEndingOutOfOrderLeavesTheOthersRecording) {
    // Held by pointer so that it can be destroyed before the capture made after it, which plain
    // locals could not do.
    auto outer = std::make_unique<LogCapture>();
    LogCapture inner;
    outer.reset();
    systemLog("after");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"after"});
}

// Outside a test the log's lines go to standard error, the only place a run's notes of damage reach; a capture
// keeps them from there unless it echoes them.
TEST(SystemLog, ALineGoesToStandardErrorUnlessAQuietCaptureTakesIt) {
    struct Case {
        std::string name;
        std::optional<bool> capture;  // none, or one that echoes or not
        std::string printed;
    };
    for (const Case& c : {Case{"no capture", std::nullopt, "a line\n"}, Case{"an echoing capture", true, "a line\n"},
                          Case{"a quiet capture", false, ""}}) {
        SCOPED_TRACE(c.name);
        std::optional<LogCapture> capture;
        // Constructed in place only when the case asks for one; an empty optional leaves the log
        // without any capture.
        if (c.capture) capture.emplace(*c.capture);
        ::testing::internal::CaptureStderr();
        systemLog("a line");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed);
    }
}

TEST(SystemLog, LinesFromManyThreadsArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) systemLog("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    // Joining first makes sure that every line has been logged before the count: 8 threads of 200
    // lines give 1600.
    for (auto& thread : threads) thread.join();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1600u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // line torn or mixed with another would fail it or upset the count.
    for (const auto& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

}  // namespace
