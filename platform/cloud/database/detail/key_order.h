#pragma once
// The order in which the database sorts children: keys that read as 32-bit integers first, by number, then the
// other keys by their bytes; values null < false < true < numbers < texts < objects. Pure functions, any thread.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::cloud {

class Node;

// The key's number when it reads as a 32-bit integer ("-5", "0", "17"; not "007", "-0", "1.5" or "+3").
std::optional<int32_t> integerKey(std::string_view key);

std::strong_ordering compareKeys(std::string_view a, std::string_view b);

// Values in the database's value order (objects are all equal to each other); ties are the caller's to break.
std::weak_ordering compareValues(const Node& a, const Node& b);

struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compareKeys(a, b) < 0; }
};

}  // namespace platform::cloud
