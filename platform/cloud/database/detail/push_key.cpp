/*
 * Builds 20-character keys from the time passed in and twelve base-64 digits kept between calls.
 * The generator is seeded once, in the constructor; next() draws new digits from it only when the
 * time differs from the last call's.
 */
#include "platform/cloud/database/detail/push_key.h"

#include <algorithm>
#include <cstring>

#include "platform/media/crypto.h"

namespace platform::cloud {
namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

DatabasePushKey::DatabasePushKey(World& world) {
    const Bytes seed = media::crypto::randomBytes(world, 8);
    uint64_t value = 0;
    std::memcpy(&value, seed.data(), std::min<size_t>(seed.size(), sizeof value));
    random_.seed(value);
}

std::string DatabasePushKey::next(int64_t nowMs) {
    if (nowMs == lastTimeMs_) {
        // Same millisecond: the random part counts up, carrying from the last character.
        int index = 11;
        while (index >= 0 && lastRandom_[index] == 63) lastRandom_[index--] = 0;
        // Digits ending in 5, 63, 63 become 6, 0, 0.
        if (index >= 0) ++lastRandom_[index];
    } else {
        lastTimeMs_ = nowMs;
        for (int& digit : lastRandom_) digit = static_cast<int>(random_() % 64);
    }
    std::string key(20, ' ');
    uint64_t time = static_cast<uint64_t>(std::max<int64_t>(nowMs, 0));
    // Filled from the right, most significant digit first: a time of 65 gives ------00.
    for (int index = 7; index >= 0; --index) {
        key[index] = kAlphabet[time % 64];
        time /= 64;
    }
    for (int index = 0; index < 12; ++index) key[8 + index] = kAlphabet[lastRandom_[index]];
    return key;
}

}  // namespace platform::cloud
