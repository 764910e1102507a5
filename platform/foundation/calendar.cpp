#include "platform/foundation/calendar.h"

#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "platform/foundation/locale_settings.h"

namespace platform {
namespace {

// A Gregorian calendar set to ms in the zone; ICU answers GMT for an id it does not know.
std::unique_ptr<icu::Calendar> calendarAt(const std::string& timeZoneId, int64_t ms) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId)), icu::Locale::getRoot(), status);
    calendar->setTime(static_cast<UDate>(ms), status);
    return calendar;
}

int32_t field(const std::string& timeZoneId, int64_t ms, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    return calendarAt(timeZoneId, ms)->get(which, status);
}

}  // namespace

Calendar::Calendar(std::string timeZoneId) : timeZoneId_(std::move(timeZoneId)) {}

Calendar Calendar::current() { return Calendar(LocaleSettings::current().get().timeZoneId); }

int64_t Calendar::startOfDay(int64_t ms) const {
    auto calendar = calendarAt(timeZoneId_, ms);
    for (auto which : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND}) calendar->set(which, 0);
    UErrorCode status = U_ZERO_ERROR;
    return static_cast<int64_t>(calendar->getTime(status));
}

int64_t Calendar::daysBetween(int64_t fromMs, int64_t toMs) const {
    // The Julian day number of the local date: consecutive days differ by one whatever their length.
    return int64_t{field(timeZoneId_, toMs, UCAL_JULIAN_DAY)} - field(timeZoneId_, fromMs, UCAL_JULIAN_DAY);
}

int32_t Calendar::year(int64_t ms) const {
    auto calendar = calendarAt(timeZoneId_, ms);
    UErrorCode status = U_ZERO_ERROR;
    int32_t year = calendar->get(UCAL_YEAR, status);
    // Years before the common era count backwards in the YEAR field; make them a plain integer line.
    return calendar->get(UCAL_ERA, status) == icu::GregorianCalendar::BC ? 1 - year : year;
}

}  // namespace platform
