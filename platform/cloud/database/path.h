#pragma once
// A location in the database tree: its keys from the root, each checked (non-empty, at most 768 bytes, none of
// . # $ [ ] / or control characters). A plain value, safe on any thread.
#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

namespace platform::cloud {

inline constexpr size_t kMaxKeyBytes = 768;
inline constexpr size_t kMaxPathDepth = 32;
// The client's own node (connection state, server time offset); readable, never written or sent to the server.
inline constexpr const char* kInfoKey = ".info";

// InvalidArgument naming the key and what is wrong with it, or nothing for a good key.
OptionalError validateKey(std::string_view key);

class DatabasePath {
public:
    DatabasePath() = default;  // the root
    explicit DatabasePath(std::vector<std::string> keys) : keys_(std::move(keys)) {}

    // "a/b/c"; leading, trailing and doubled slashes are ignored. Every key is checked, and at most
    // kMaxPathDepth keys are allowed; a first key of ".info"
    // is accepted only when allowInfo is set (reads of the client's own node).
    static Result<DatabasePath> parse(std::string_view text, bool allowInfo = false);

    const std::vector<std::string>& keys() const { return keys_; }
    bool isRoot() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }
    const std::string& key(size_t index) const { return keys_[index]; }
    // The last key, "" for the root.
    std::string lastKey() const { return keys_.empty() ? std::string() : keys_.back(); }
    bool isInfo() const { return !keys_.empty() && keys_.front() == kInfoKey; }

    DatabasePath child(std::string key) const;
    DatabasePath child(const DatabasePath& relative) const;
    DatabasePath parent() const;
    // Whether this is other or one of its ancestors.
    bool contains(const DatabasePath& other) const;
    // other with this path's keys taken off its front; this must contain other.
    DatabasePath relative(const DatabasePath& other) const;

    // "/a/b", "/" for the root.
    std::string text() const;

    bool operator==(const DatabasePath&) const = default;
    std::strong_ordering operator<=>(const DatabasePath& other) const { return keys_ <=> other.keys_; }

private:
    std::vector<std::string> keys_;
};

}  // namespace platform::cloud
