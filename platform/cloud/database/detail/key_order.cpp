/*
 * Orders keys and nodes by sorting them into classes first and comparing contents only within a
 * class. Keys that could be numbers go through integerKey, and the rest are compared directly as
 * bytes. Nodes get a rank by kind, and equal ranks fall through to a comparison of numbers or
 * texts. No state is kept, so calls may come in any order.
 */
#include "platform/cloud/database/detail/key_order.h"

#include <charconv>
#include <cstring>

#include "platform/cloud/database/detail/tree_node.h"

namespace platform::cloud {

std::optional<int32_t> integerKey(std::string_view key) {
    std::string_view digits = key;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    // INT32_MIN and INT32_MAX both have ten digits, and ten digits cannot overflow int64_t, so the
    // parse below needs no error check.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    // Each number keeps a single spelling, so two different keys never compare equal as integers.
    if (digits.front() == '0' && (digits.size() > 1 || negative)) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (negative) value = -value;
    // "2147483648" has ten digits but exceeds INT32_MAX, so it sorts as text; "-2147483648" still
    // fits.
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

namespace {

// A cheap first look: only short keys starting with a digit or "-" can read as integers.
bool mayBeInteger(std::string_view key) {
    // Must accept whatever integerKey accepts: 11 is a sign plus ten digits.
    return !key.empty() && key.size() <= 11 && (key.front() == '-' || (key.front() >= '0' && key.front() <= '9'));
}

}  // namespace

std::strong_ordering compareKeys(std::string_view a, std::string_view b) {
    if (!mayBeInteger(a) && !mayBeInteger(b)) {
        const int order = a.compare(b);
        return order < 0 ? std::strong_ordering::less : order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
    const auto left = integerKey(a);
    const auto right = integerKey(b);
    if (left && right) return *left <=> *right;
    // "10" sorts before "9a", though its bytes would too; "9" also sorts before "10a", where bytes
    // would say otherwise.
    if (left) return std::strong_ordering::less;
    if (right) return std::strong_ordering::greater;
    const int order = a.compare(b);
    return order < 0 ? std::strong_ordering::less : order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

namespace {

int rank(const Node& node) {
    switch (node.kind()) {
    case Node::Kind::Null: return 0;
    // The two booleans get separate ranks, so rank alone orders them.
    case Node::Kind::Boolean: return node.booleanValue() ? 2 : 1;
    case Node::Kind::Integer:
    case Node::Kind::Double: return 3;
    case Node::Kind::Text: return 4;
    case Node::Kind::Object: return 5;
    }
    return 0;
}

}  // namespace

std::weak_ordering compareValues(const Node& a, const Node& b) {
    const int left = rank(a);
    const int right = rank(b);
    if (left != right) return left <=> right;
    if (left == 3) {
        if (a.kind() == Node::Kind::Integer && b.kind() == Node::Kind::Integer) return a.integerValue() <=> b.integerValue();
        const double x = a.numberValue();
        const double y = b.numberValue();
        return x < y ? std::weak_ordering::less : x > y ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }
    if (left == 4) {
        const int order = a.textValue().compare(b.textValue());
        return order < 0 ? std::weak_ordering::less : order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }
    return std::weak_ordering::equivalent;
}

}  // namespace platform::cloud
