#pragma once
// Whether bytes are well-formed UTF-8: the check every service edge makes before text goes into a stored
// value, a key or a path (a JSON writer refuses such text later, far from the caller). Stateless; any thread.
#include <string_view>

namespace platform {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
bool isUtf8(std::string_view text);

}  // namespace platform
