#pragma once
// Relative times for the conversation screen's last-seen title ("a few seconds ago", "5 minutes ago",
// or the date) and the day difference of two moments. Stateless; called with a Device current (its
// clock, locale and zone).
#include <cstdint>
#include <optional>
#include <string>

namespace tandivo::chat {

class ChatStringUtil {
public:
    // The text of how long ago dateMs was, on the Device's clock; a date in the future counts as now.
    static std::string timeFromNowToString(int64_t dateMs);
    // Whole calendar days from the day of fromMs to the day of toMs in the Device's zone.
    static int64_t daysBetweenDate(int64_t fromMs, int64_t toMs);

    // The texts both relative-time forms share for the first hour and a half: seconds, a minute, minutes,
    // an hour; nothing from 5400 seconds on.
    static std::optional<std::string> recentTimeText(double secondsAgo);
};

}  // namespace tandivo::chat
