#pragma once
// Generated child keys: 8 characters of the creation time in milliseconds, then 12 random characters, from an
// alphabet in ascending byte order, so keys sort by creation time. Keys made in the same millisecond
// increment the random part, so a burst stays unique and ordered. The random part is drawn from the World's
// random bytes (its seed, in the tests' World). Owned by one client; not locked.
#include <cstdint>
#include <random>
#include <string>

namespace platform {
class World;
}

namespace platform::cloud {

class DatabasePushKey {
public:
    explicit DatabasePushKey(World& world);
    std::string next(int64_t nowMs);

private:
    std::mt19937_64 random_;
    int64_t lastTimeMs_ = -1;
    int lastRandom_[12] = {};
};

}  // namespace platform::cloud
