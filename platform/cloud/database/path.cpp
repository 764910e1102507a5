/*
 * Splits slash-separated text into checked keys and does the arithmetic on key lists: extending,
 * shortening, comparing and printing them. The methods that derive a path work on a copy and leave
 * the original as it was. Keys are checked while parse reads them; child takes its key as given,
 * so running validateKey first is up to its caller.
 */
#include "platform/cloud/database/path.h"

#include <algorithm>

#include "platform/cloud/errors.h"
#include "platform/foundation/utf8.h"

namespace platform::cloud {

OptionalError validateKey(std::string_view key) {
    auto refuse = [&](const std::string& why) {
        return databaseError(DatabaseError::InvalidArgument, "Invalid key \"" + std::string(key) + "\": " + why);
    };
    // Named without its bytes: the error's text must itself stay UTF-8.
    if (!isUtf8(key)) return databaseError(DatabaseError::InvalidArgument, "Invalid key: keys must be UTF-8 text");
    if (key.empty()) return refuse("keys must not be empty");
    if (key.size() > kMaxKeyBytes) return refuse("keys must be at most 768 bytes");
    for (char c : key) {
        // char may be signed, and then the bytes of a multi-byte character would be negative and
        // pass for control characters; as unsigned they are 0x80 or more.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return refuse("keys must not contain control characters");
        if (c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/')
            return refuse("keys must not contain . # $ [ ] or /");
    }
    return std::nullopt;
}

// Walks from slash to slash; a segment of no length adds no key. "/a//b/" gives a and b, while ""
// and "/" give the root.
Result<DatabasePath> DatabasePath::parse(std::string_view text, bool allowInfo) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('/', start), text.size());
        if (end > start) {
            std::string_view key = text.substr(start, end - start);
            // The dot in ".info" would fail validateKey, so the check is skipped, but just for the
            // first key: "a/.info" is still refused.
            const bool infoRoot = allowInfo && keys.empty() && key == kInfoKey;
            if (!infoRoot) {
                if (auto error = validateKey(key)) return Result<DatabasePath>::failure(*error);
            }
            keys.emplace_back(key);
            if (keys.size() > kMaxPathDepth)
                return Result<DatabasePath>::failure(
                    databaseError(DatabaseError::InvalidArgument, "Invalid path: more than 32 keys deep"));
        }
        start = end + 1;
    }
    return Result<DatabasePath>::success(DatabasePath(std::move(keys)));
}

DatabasePath DatabasePath::child(std::string key) const {
    DatabasePath result = *this;
    result.keys_.push_back(std::move(key));
    return result;
}

DatabasePath DatabasePath::child(const DatabasePath& relative) const {
    DatabasePath result = *this;
    result.keys_.insert(result.keys_.end(), relative.keys_.begin(), relative.keys_.end());
    return result;
}

DatabasePath DatabasePath::parent() const {
    DatabasePath result = *this;
    if (!result.keys_.empty()) result.keys_.pop_back();
    return result;
}

// The size test must come first, as std::equal reads keys_.size() keys from other. Whole keys are
// compared, so /a contains /a/b but not /ab.
bool DatabasePath::contains(const DatabasePath& other) const {
    return keys_.size() <= other.keys_.size() && std::equal(keys_.begin(), keys_.end(), other.keys_.begin());
}

// Cuts by count without comparing the keys: /a taken off /a/b/c leaves /b/c, and a path taken off
// itself leaves the root.
DatabasePath DatabasePath::relative(const DatabasePath& other) const {
    const auto skip = static_cast<std::ptrdiff_t>(std::min(keys_.size(), other.keys_.size()));
    return DatabasePath(std::vector<std::string>(other.keys_.begin() + skip, other.keys_.end()));
}

std::string DatabasePath::text() const {
    if (keys_.empty()) return "/";
    size_t length = 0;
    for (const auto& key : keys_) length += 1 + key.size();
    std::string result;
    result.reserve(length);
    for (const auto& key : keys_) {
        result += '/';
        result += key;
    }
    return result;
}

}  // namespace platform::cloud
