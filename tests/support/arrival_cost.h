#pragma once
// What an arriving message or an older page costs a conversation screen, counted as the shown messages it
// reads back from the screen's list and those it hands to a page's bound: a copy or a walk of the list
// shows whether or not the walking code counts itself. Measured at a small and a large list, the two must
// stay alike.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/work_count.h"

namespace tandivo::test {

inline uint64_t shownMessagesWork() {
    return platform::workDone(platform::Work::ShownMessagesRead) +
           platform::workDone(platform::Work::ShownMessagesBounded);
}

// How a screen's test plays one measurement: another member's read message stored with its creation
// time; the screen shown on what is stored (its 50 newest), paged back until it lists that many; one of
// that member's messages arriving, answering its work.
struct ArrivalCostSteps {
    std::function<void(const std::string& id, int64_t created)> store;
    std::function<void()> open;
    std::function<void(size_t shown)> pageBackTo;
    std::function<uint64_t(const std::string& id, int64_t created)> arrival;
};

// The same screen measured twice: with 50 shown, then paged back to 5,000 (and the first arrival) shown.
// The larger list may cost at most twice the smaller: a copy of the list, or a walk of it, reads thousands.
inline void expectArrivalCostFlat(const ArrivalCostSteps& steps) {
    for (int i = 0; i < 50; ++i) steps.store("new" + std::to_string(i), 10'000'000 + i * 1000);
    steps.open();
    steps.pageBackTo(50);
    const uint64_t at50 = steps.arrival("arrival1", 20'000'000);

    for (int i = 0; i < 4949; ++i) steps.store("old" + std::to_string(i), 100'000 + i * 1000);
    steps.pageBackTo(5000);
    const uint64_t at5000 = steps.arrival("arrival2", 20'001'000);

    std::cout << "shown messages read per arrival: " << at50 << " with 50 shown, " << at5000 << " with 5000\n";
    EXPECT_GT(at50, 0u) << "the counts see the arrival at all";
    EXPECT_LE(at5000, 2 * at50);
}

// How a screen's test plays the measurement of an older page: another member's read message stored with
// its creation time; the screen shown on what is stored; one older page asked and settled; the messages the
// screen lists.
struct OlderPageCostSteps {
    std::function<void(const std::string& id, int64_t created)> store;
    std::function<void()> open;
    std::function<void()> olderPage;
    std::function<size_t()> listed;
};

// The same screen's older page measured twice, with 5,100 messages stored: once the list holds 50, and once
// it holds 5,000. The larger list may cost at most twice the smaller: handing the list over whole, or
// moving every row to put the page before them, reads thousands.
inline void expectOlderPageCostFlat(const OlderPageCostSteps& steps) {
    for (int i = 0; i < 5100; ++i) steps.store("m" + std::to_string(i), 100'000 + i * 1000);
    steps.open();
    const auto pageWork = [&] {
        const size_t before = steps.listed();
        const uint64_t start = shownMessagesWork();
        steps.olderPage();
        const uint64_t done = shownMessagesWork() - start;
        EXPECT_EQ(steps.listed(), before + 25) << "a page of 25 older ones";
        return done;
    };
    while (steps.listed() < 50) steps.olderPage();
    const size_t small = steps.listed();
    const uint64_t atSmall = pageWork();
    while (steps.listed() < 5000) steps.olderPage();
    const size_t large = steps.listed();
    const uint64_t atLarge = pageWork();

    std::cout << "shown messages read per older page: " << atSmall << " with " << small << " shown, " << atLarge
              << " with " << large << "\n";
    EXPECT_GT(atSmall, 0u) << "the counts see the page at all";
    EXPECT_LE(atLarge, 2 * atSmall);
}

}  // namespace tandivo::test
