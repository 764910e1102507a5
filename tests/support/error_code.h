#pragma once
// The number an error enumeration's value becomes in platform::Error::code, for expectations that name the
// error rather than its number.
#include <cstdint>
#include <type_traits>

namespace tandivo::test {

template <class ErrorEnum>
    requires std::is_enum_v<ErrorEnum>
int64_t code(ErrorEnum error) {
    return static_cast<int64_t>(error);
}

}  // namespace tandivo::test
