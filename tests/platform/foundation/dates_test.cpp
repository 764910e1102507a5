/*
 * Checks date formatting and calendar arithmetic against fixed moments, given in milliseconds
 * since 1970 UTC, so that no expectation depends on the clock. The same moment is read in several
 * zones, and the expected text, day or year follows the local date there. Formatter cases pass
 * language and zone directly, except in the test that stores them per device and reads them back
 * through the device scope in force.
 */
#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale_settings.h"
#include "platform/runtime/device.h"
#include "tests/support/test_world.h"

using platform::Calendar;
using platform::DateFormatter;
using platform::LocaleSettings;
using platform::LocaleValue;

namespace {

// Moments in UTC.
constexpr int64_t kDec13Midnight = 1765584000000;   // 2025-12-13 00:00, a Saturday
// This moment and the next lie 30 minutes either side of midnight UTC, so the zone decides whether
// they share a date: they read 00:30 and 01:30 in Rome, 18:30 and 19:30 in New York.
constexpr int64_t kDec12_2330 = 1765582200000;      // 2025-12-12 23:30
constexpr int64_t kDec13_0030 = 1765585800000;      // 2025-12-13 00:30
constexpr int64_t kDec13_1000 = 1765620000000;      // 2025-12-13 10:00
constexpr int64_t kDec29_1000 = 1767002400000;      // 2025-12-29 10:00, in the first ISO week of 2026
constexpr int64_t kDec31_2330 = 1767223800000;      // 2025-12-31 23:30
constexpr int64_t kJan01_0030 = 1767227400000;      // 2026-01-01 00:30
constexpr int64_t kJul01_1200 = 1751371200000;      // 2025-07-01 12:00
constexpr int64_t kMar29_1200 = 1743249600000;      // 2025-03-29 12:00 (Europe moves clocks on the 30th)
constexpr int64_t kMar30_1000 = 1743328800000;      // 2025-03-30 10:00
constexpr int64_t kMar31_1200 = 1743422400000;      // 2025-03-31 12:00

TEST(DateFormatter, PatternsInPinnedLocalesAndZones) {
    struct Case {
        const char* pattern;
        const char* language;
        const char* zone;
        int64_t ms;
        const char* expected;
    };
    // An offset can move the date as well as the hour: midnight UTC on the 13th is 19:00 on the
    // 12th in New York.
    const Case cases[] = {
        {"HH:mm:ss", "en-US", "UTC", kDec13Midnight, "00:00:00"},
        {"HH:mm", "it-IT", "Europe/Rome", kDec13Midnight, "01:00"},
        {"HH:mm", "it-IT", "Europe/Rome", kJul01_1200, "14:00"},  // summer time
        {"dd/MM/yyyy", "de-CH", "America/New_York", kDec13Midnight, "12/12/2025"},
        {"dd/MM/yy", "en-US", "UTC", kDec29_1000, "29/12/25"},
        {"dd MMM, HH:mm", "en-US", "UTC", kDec13_1000, "13 Dec, 10:00"},
        {"dd MMMM, HH:mm", "it-IT", "Europe/Rome", kDec13_1000, "13 dicembre, 11:00"},
        {"EEEE", "de-CH", "Europe/Zurich", kDec13Midnight, "Samstag"},
        {"HH:mm MMM d", "en-GB", "Asia/Tokyo", kDec13_1000, "19:00 Dec 13"},
        {"dd/MM/yyyy HH:mm:ss", "en-US", "UTC", -1000, "31/12/1969 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.language + " " + c.zone);
        EXPECT_EQ(DateFormatter(c.pattern, LocaleValue{{c.language}, c.zone}).format(c.ms), c.expected);
    }
}

TEST(DateFormatter, CurrentUsesTheDevicesOwnSettings) {
    tandivo::test::TestWorld t;
    platform::Device& rome = t.device("rome");
    platform::Device& tokyo = t.device("tokyo");
    {
        // This scope closes before the next opens, so the settings must outlast the scope they
        // were written in.
        platform::DeviceScope scope(rome);
        ASSERT_FALSE(LocaleSettings::current().setPreferredLanguages({"it_IT.UTF-8"}));
        ASSERT_FALSE(LocaleSettings::current().setTimeZoneId("Europe/Rome"));
    }
    {
        platform::DeviceScope scope(tokyo);
        ASSERT_FALSE(LocaleSettings::current().setPreferredLanguages({"en-GB"}));
        ASSERT_FALSE(LocaleSettings::current().setTimeZoneId("Asia/Tokyo"));
    }
    platform::DeviceScope romeScope(rome);
    EXPECT_EQ(DateFormatter::current("dd MMMM HH:mm").format(kDec13_1000), "13 dicembre 11:00");
    // The Rome scope is still open here, so this also needs the newest scope to win: 10:00 UTC
    // must now read 19:00, not 11:00.
    platform::DeviceScope tokyoScope(tokyo);
    EXPECT_EQ(DateFormatter::current("dd MMMM HH:mm").format(kDec13_1000), "13 December 19:00");
}

TEST(Calendar, DaysBetweenCountsLocalCalendarDaysNotDurations) {
    struct Case {
        const char* zone;
        int64_t from;
        int64_t to;
        int64_t days;
    };
    // The count is signed, negative when the second moment is on an earlier date. In Rome the
    // midnights opening 29 and 31 March are 47 hours apart, so dividing that gap by 24 hours and
    // dropping the remainder would give 1 instead of 2.
    const Case cases[] = {
        {"UTC", kDec12_2330, kDec13_0030, 1},               // one hour apart, across midnight
        {"UTC", kDec13_0030, kDec12_2330, -1},
        {"Europe/Rome", kDec12_2330, kDec13_0030, 0},       // both on the 13th in Rome
        {"America/New_York", kDec12_2330, kDec13_0030, 0},  // both on the 12th in New York
        {"Europe/Rome", kMar29_1200, kMar31_1200, 2},       // over a 23-hour day
        {"UTC", kDec13Midnight, kDec13Midnight + 400LL * 86400000, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.from) + " -> " + std::to_string(c.to));
        Calendar calendar(c.zone);
        EXPECT_EQ(calendar.daysBetween(c.from, c.to), c.days);
        EXPECT_EQ(calendar.isSameDay(c.from, c.to), c.days == 0);
    }
}

TEST(Calendar, StartOfDayIsLocalMidnight) {
    EXPECT_EQ(Calendar("Europe/Rome").startOfDay(kDec13_1000), kDec12_2330 - 30 * 60000);        // 23:00 UTC
    // Noon in Rome is only 11 hours after midnight on this day, so midnight has to use the offset
    // from before the change (+1), not the one in force at the given moment (+2).
    EXPECT_EQ(Calendar("Europe/Rome").startOfDay(kMar30_1000), 1743289200000);                  // 03-29 23:00 UTC
    EXPECT_EQ(Calendar("America/New_York").startOfDay(kDec13_0030), 1765515600000);             // 12-12 05:00 UTC
    EXPECT_EQ(Calendar("UTC").startOfDay(kDec13Midnight), kDec13Midnight);
}

TEST(Calendar, YearIsTheLocalCalendarYear) {
    EXPECT_FALSE(Calendar("UTC").isSameYear(kDec31_2330, kJan01_0030));
    EXPECT_TRUE(Calendar("America/New_York").isSameYear(kDec31_2330, kJan01_0030));  // both still 2025 there
    EXPECT_TRUE(Calendar("Europe/Rome").isSameYear(kDec31_2330, kJan01_0030));       // both 2026 there
    EXPECT_EQ(Calendar("UTC").year(kDec29_1000), 2025) << "not the week-based year";
    // One second before 1970: rounding towards zero to whole days would give day 0, and so the
    // year 1970.
    EXPECT_EQ(Calendar("UTC").year(-1000), 1969);
}

}  // namespace
