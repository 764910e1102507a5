/*
 * Checks a topic name by length and alphabet, and for a refused one builds an error that quotes a
 * bounded, printable piece of it.
 */
#include "platform/cloud/push/topic.h"

#include <algorithm>
#include <string>

#include "platform/cloud/errors.h"

namespace platform::cloud {
namespace {

constexpr size_t kMaxTopicLength = 900;

bool isTopicCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.~%").find(c) != std::string_view::npos;
}

}  // namespace

OptionalError checkPushTopic(std::string_view name) {
    if (!name.empty() && name.size() <= kMaxTopicLength && std::all_of(name.begin(), name.end(), isTopicCharacter)) {
        return std::nullopt;
    }
    // Shown printable only: the description may end up in logs and JSON.
    std::string shown(name.substr(0, 64));
    // Replaced byte by byte, so a UTF-8 character cut at the 64th byte leaves question marks
    // rather than a broken sequence.
    std::replace_if(shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c > 0x7e; }, '?');
    return pushError(PushError::InvalidTopic, "\"" + shown + "\" is not a valid topic name: 1 to 900 of a-z A-Z 0-9 - _ . ~ %");
}

}  // namespace platform::cloud
