#pragma once
// The ways a phone's clock can stand off the cloud's, as every test of a cursor moves it: ahead or behind,
// set before the application starts on the phone or moved while it runs. A cursor is a point of the cloud's
// order, so each case must leave what a member holds equal to what the cloud holds; the case "in step" is
// the control. Tests take the table whole (a parameter list) rather than pick the cases they expect to fail.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/device.h"

namespace tandivo::test {

struct MovedClock {
    std::string name;   // a test name's suffix, e.g. "FiveSecondsAheadSinceStart"
    int64_t skewMs;     // the phone's clock minus the cloud's
    bool sinceStart;    // set before the application starts, else moved once it runs

    // Call before the application starts on `phone`: sets the skew of a case that holds since start.
    void beforeStart(platform::Device& phone) const {
        if (sinceStart) phone.setClockSkew(skewMs);
    }
    // Call once the application runs on `phone`: moves the clock of a case that moves while running.
    void whileRunning(platform::Device& phone) const {
        if (!sinceStart) phone.setClockSkew(skewMs);
    }
};

inline std::vector<MovedClock> movedClocks() {
    return {
        {"InStep", 0, true},
        {"FiveSecondsAheadSinceStart", 5'000, true},
        {"TwoMinutesAheadSinceStart", 120'000, true},
        {"TwoMinutesBehindSinceStart", -120'000, true},
        {"FiveSecondsAheadWhileRunning", 5'000, false},
        {"TwoMinutesAheadWhileRunning", 120'000, false},
        {"TwoMinutesBehindWhileRunning", -120'000, false},
    };
}

// For INSTANTIATE_TEST_SUITE_P(..., testing::ValuesIn(movedClocks()), movedClockName).
template <class Info>
std::string movedClockName(const Info& info) {
    return info.param.name;
}

}  // namespace tandivo::test
