#pragma once
// Percent-escaping of text that goes into an address: a path segment, a query value, a database key.
// Stateless; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Every byte but A-Z a-z 0-9 - _ . ~ as %XX (so "/" becomes %2F and no value can add a parameter).
std::string percentEscape(std::string_view text);
// Nothing when a "%" is not followed by two hex digits.
std::optional<std::string> percentUnescape(std::string_view text);

}  // namespace platform
