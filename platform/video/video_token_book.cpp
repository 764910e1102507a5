/*
 * Issues random tokens and looks them up by token, session and time. Each token sits in two
 * containers, grants_ for lookup and byExpiry_ for dropping expired ones in order, and both change
 * together under mutex_.
 */
#include "platform/video/video_token_book.h"

#include <mutex>

#include "platform/media/crypto.h"
#include "platform/runtime/lock_ranks.h"

namespace platform::video {
namespace {
constexpr size_t kTokenBytes = 32;
}

VideoTokenBook::VideoTokenBook(World& world, int64_t lifetimeMs)
    : world_(world), lifetimeMs_(lifetimeMs), mutex_(lock_rank::kLeaf, "VideoTokenBook") {}

std::string VideoTokenBook::issue(const std::string& sessionId, const std::string& userId, int64_t nowMs) {
    std::string token = media::crypto::hex(media::crypto::randomBytes(world_, kTokenBytes));
    const int64_t expiresAtMs = nowMs + lifetimeMs_;
    std::lock_guard lock(mutex_);
    // The earliest expiry comes first, so the loop stops at the first live token. The grant must
    // be erased before the byExpiry_ entry that holds its key.
    while (!byExpiry_.empty() && byExpiry_.begin()->first <= nowMs) {
        grants_.erase(byExpiry_.begin()->second);
        byExpiry_.erase(byExpiry_.begin());
    }
    grants_[token] = Grant{sessionId, userId, expiresAtMs};
    byExpiry_.emplace(expiresAtMs, token);
    return token;
}

bool VideoTokenBook::valid(const std::string& token, const std::string& sessionId, const std::string& userId,
                           int64_t nowMs) const {
    return userOf(token, sessionId, nowMs) == userId;
}

std::optional<std::string> VideoTokenBook::userOf(const std::string& token, const std::string& sessionId,
                                                  int64_t nowMs) const {
    std::lock_guard lock(mutex_);
    const auto it = grants_.find(token);
    // Expiry is exclusive: with a lifetime of 1000, a token issued at 5000 is live at 5999 and
    // gone at 6000, even if still stored.
    if (it == grants_.end() || it->second.sessionId != sessionId || nowMs >= it->second.expiresAtMs) return std::nullopt;
    return it->second.userId;
}

size_t VideoTokenBook::size() const {
    std::lock_guard lock(mutex_);
    return grants_.size();
}

}  // namespace platform::video
