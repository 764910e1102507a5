#include <memory>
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
    auto outer = std::make_unique<LogCapture>();
    LogCapture inner;
    outer.reset();
    systemLog("after");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"after"});
}

TEST(SystemLog, LinesFromManyThreadsArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) systemLog("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1600u);
    for (const auto& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

}  // namespace
