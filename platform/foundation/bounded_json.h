#pragma once
// JSON text from outside the process (a kept file, a message off the wire) read with its nesting bounded.
// The JSON library parses without recursion, but copies, compares and writes a value by recursion: a value
// nested deep enough (an array inside 100,000 arrays takes 200 KB) would end the process on its stack the
// first time anything copied it. Stateless; any thread.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/bytes.h"

namespace platform {

// Deeper than anything the system writes (a database tree, at most 64 levels, inside a record or a
// message) and far shallower than what a thread's stack takes.
inline constexpr int kMaxJsonDepth = 128;

// The value text holds; a discarded value (is_discarded) when it is not JSON, or when its arrays and
// objects are nested more than maxDepth deep, which is told before any of it is built.
nlohmann::json parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth);
nlohmann::json parseBoundedJson(const Bytes& bytes, int maxDepth = kMaxJsonDepth);

// What a JSON text the disk cut short still holds whole: the text up to its last comma between two values
// nested depth deep (1: the members of the outermost object or array), its open arrays and objects closed
// after it, read as parseBoundedJson reads it; discarded when it holds no such comma.
nlohmann::json parseTornJson(std::string_view text, int depth);

}  // namespace platform
