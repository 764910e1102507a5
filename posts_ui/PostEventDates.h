#pragma once
// The dates the post editor offers for an event: kCount days from a moment, one a day at that moment's
// time of day, each shown "EEEE dd MMMM yyyy" in the Device's language and time zone. The text of a date
// is both its id and its value in the picker; distinct days give distinct texts. A value made per
// opening of the picker; any thread with a Device current.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandivo {

class PostEventDates {
public:
    static constexpr int kCount = 90;
    static constexpr int64_t kDayMs = 86'400'000;

    // The list starting at fromMs.
    explicit PostEventDates(int64_t fromMs);

    // The date of ms as the list shows it.
    static std::string textOf(int64_t ms);

    const std::vector<std::string>& texts() const { return texts_; }
    // The first date of the list shown as text, in milliseconds; none when the list has no such text.
    std::optional<int64_t> dateOf(const std::string& text) const;

private:
    int64_t fromMs_;
    std::vector<std::string> texts_;
};

}  // namespace tandivo
