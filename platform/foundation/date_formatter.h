#pragma once
// Writes moments as text with a Unicode date pattern ("HH:mm", "dd MMM, HH:mm", "EEEE") in a locale and a
// time zone. Made per use or kept by its owner; one thread at a time. Times are milliseconds since 1970.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/locale_settings.h"

namespace platform {

class DateFormatter {
public:
    DateFormatter(const std::string& pattern, const LocaleValue& locale);
    // A formatter in the current Device's locale and time zone.
    static DateFormatter current(const std::string& pattern);
    // The pattern the locale writes the fields of skeleton with ("MMMMdd": "MMMM dd" in English, "dd MMMM"
    // in Italian); the skeleton itself when the locale has none.
    static std::string bestPattern(const std::string& skeleton, const LocaleValue& locale);
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    // The text of ms; "" when the pattern could not be used (logged once, at construction).
    std::string format(int64_t ms) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
