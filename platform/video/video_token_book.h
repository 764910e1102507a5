#pragma once
// The access tokens the video session service handed out, each bound to one session, one user and an
// expiry in World time. Kept in memory only: a token is asked for at every join, so a restart costs one
// more request. Owned by the VideoSessionService; thread-safe (a leaf lock), any thread may call.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/runtime/ranked_mutex.h"

namespace platform {
class World;
}

namespace platform::video {

class VideoTokenBook {
public:
    // Tokens are drawn from world's random bytes.
    VideoTokenBook(World& world, int64_t lifetimeMs);
    VideoTokenBook(const VideoTokenBook&) = delete;
    VideoTokenBook& operator=(const VideoTokenBook&) = delete;

    // A new unguessable token for userId in sessionId, valid for the lifetime from nowMs. Tokens expired at
    // nowMs are forgotten here, so the book holds no more than the tokens of one lifetime.
    std::string issue(const std::string& sessionId, const std::string& userId, int64_t nowMs);

    // True when token was issued for exactly this session and this user and has not expired at nowMs.
    bool valid(const std::string& token, const std::string& sessionId, const std::string& userId, int64_t nowMs) const;

    // The user token was issued to when it was issued for sessionId and has not expired at nowMs.
    std::optional<std::string> userOf(const std::string& token, const std::string& sessionId, int64_t nowMs) const;

    // Tokens kept, expired ones not yet forgotten included.
    size_t size() const;

private:
    struct Grant {
        std::string sessionId;
        std::string userId;
        int64_t expiresAtMs = 0;
    };

    World& world_;
    const int64_t lifetimeMs_;
    mutable RankedMutex mutex_;
    std::unordered_map<std::string, Grant> grants_;      // by token; guarded by mutex_
    std::multimap<int64_t, std::string> byExpiry_;       // expiry -> token; guarded by mutex_
};

}  // namespace platform::video
