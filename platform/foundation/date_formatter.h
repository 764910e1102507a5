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
