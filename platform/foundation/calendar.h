#pragma once
// Gregorian calendar arithmetic in one time zone, for the relative-time texts: start of a day, calendar
// days between two moments, same day, same year. A small value; stateless and safe on any thread.
// Times are milliseconds since 1970.
#include <cstdint>
#include <string>

namespace platform {

class Calendar {
public:
    // An unknown zone id behaves as UTC.
    explicit Calendar(std::string timeZoneId);
    // The calendar of the current Device's time zone (LocaleSettings).
    static Calendar current();

    const std::string& timeZoneId() const { return timeZoneId_; }

    // The first moment of the local day that holds ms.
    int64_t startOfDay(int64_t ms) const;
    // Whole local days from the day of fromMs to the day of toMs: 1 when toMs is the day after fromMs,
    // negative when toMs lies on an earlier day. Times of day do not count.
    int64_t daysBetween(int64_t fromMs, int64_t toMs) const;
    bool isSameDay(int64_t aMs, int64_t bMs) const { return daysBetween(aMs, bMs) == 0; }
    // The local calendar year (not the week-based year) of ms.
    int32_t year(int64_t ms) const;
    bool isSameYear(int64_t aMs, int64_t bMs) const { return year(aMs) == year(bMs); }

private:
    std::string timeZoneId_;
};

}  // namespace platform
