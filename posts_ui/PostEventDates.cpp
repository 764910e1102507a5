#include "posts_ui/PostEventDates.h"

#include <algorithm>

#include "platform/foundation/date_formatter.h"

namespace tandivo {
namespace {

// The calendar year ("yyyy"): the week-based year ("YYYY") reads the next year in the last days of
// December.
constexpr const char* kPattern = "EEEE dd MMMM yyyy";

}  // namespace

PostEventDates::PostEventDates(int64_t fromMs) : fromMs_(fromMs) {
    const auto formatter = platform::DateFormatter::current(kPattern);
    texts_.reserve(kCount);
    for (int day = 0; day < kCount; ++day) texts_.push_back(formatter.format(fromMs_ + day * kDayMs));
}

std::string PostEventDates::textOf(int64_t ms) { return platform::DateFormatter::current(kPattern).format(ms); }

std::optional<int64_t> PostEventDates::dateOf(const std::string& text) const {
    const auto found = std::find(texts_.begin(), texts_.end(), text);
    if (found == texts_.end()) return std::nullopt;
    return fromMs_ + (found - texts_.begin()) * kDayMs;
}

}  // namespace tandivo
