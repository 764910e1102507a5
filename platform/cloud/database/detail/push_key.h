#pragma once
// Generated child keys: 8 characters of the creation time in milliseconds, then 12 random characters, from an
// alphabet in ascending byte order, so keys sort by creation time. Keys made in the same millisecond
// increment the random part, so a burst stays unique and ordered. Owned by one client; not locked.
#include <cstdint>
#include <random>
#include <string>

namespace platform::cloud {

class DatabasePushKey {
public:
    DatabasePushKey();
    std::string next(int64_t nowMs);

private:
    std::mt19937_64 random_;
    int64_t lastTimeMs_ = -1;
    int lastRandom_[12] = {};
};

}  // namespace platform::cloud
