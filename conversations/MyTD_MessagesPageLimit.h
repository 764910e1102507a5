#pragma once
// How many messages one page may hold: a count, or every message there is. A type of its own so that a
// page call never reads one number as "all" where another reads it as "none". A value; any thread.
#include <cstdint>
#include <optional>

namespace tandivo {

class MyTD_MessagesPageLimit {
public:
    // Every message there is.
    static constexpr MyTD_MessagesPageLimit all() { return MyTD_MessagesPageLimit(std::nullopt); }
    // At most count messages: none for a count below 1.
    static constexpr MyTD_MessagesPageLimit atMost(int64_t count) { return MyTD_MessagesPageLimit(count < 1 ? 0 : count); }

    constexpr bool isNone() const { return count_ == 0; }
    // The count (0 for a page of none), or none for every message.
    constexpr std::optional<int64_t> count() const { return count_; }

    friend constexpr bool operator==(const MyTD_MessagesPageLimit&, const MyTD_MessagesPageLimit&) = default;

private:
    constexpr explicit MyTD_MessagesPageLimit(std::optional<int64_t> count) : count_(count) {}

    std::optional<int64_t> count_;
};

}  // namespace tandivo
