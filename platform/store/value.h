#pragma once
// One attribute's value in the local object store: null, text, 64-bit integer, real, boolean or bytes.
// A plain value type, safe to copy between threads.
#include <cstdint>
#include <string>
#include <variant>

#include "platform/foundation/bytes.h"

namespace platform::store {

using Value = std::variant<std::monostate, std::string, int64_t, double, bool, Bytes>;

inline bool isNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

}  // namespace platform::store
