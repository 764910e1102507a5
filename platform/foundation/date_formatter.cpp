/*
 * Builds an ICU date format once, from a pattern, a language tag and a time zone, and keeps it
 * behind Impl for repeated use. A pattern ICU refuses does not fail construction: Impl is left
 * without a format, and format() then answers an empty text. bestPattern stands apart from any
 * instance; its answer is meant to be passed on as a constructor's pattern.
 */
#include "platform/foundation/date_formatter.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/foundation/log.h"

namespace platform {

namespace {

// The locale of the language tag; the root locale for a tag ICU cannot read.
icu::Locale icuLocaleOf(const LocaleValue& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.languageTag(), status);
    return U_FAILURE(status) ? icu::Locale::getRoot() : icuLocale;
}

}  // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const std::string& pattern, const LocaleValue& locale) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icuLocaleOf(locale);
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), icuLocale, status);
    if (U_FAILURE(status)) {
        systemLog("DateFormatter: unusable pattern \"" + pattern + "\": " + u_errorName(status));
        return;
    }
    // The format takes ownership of the zone made here. Without this call it would write times in
    // the process's default zone; an id ICU does not know gives GMT.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(locale.timeZoneId)));
    impl_->format = std::move(format);
}

std::string DateFormatter::bestPattern(const std::string& skeleton, const LocaleValue& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocaleOf(locale), status));
    // Checked before the generator is used, since a failed creation may leave no generator to
    // call.
    if (U_FAILURE(status)) return skeleton;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    if (U_FAILURE(status)) return skeleton;
    std::string out;
    pattern.toUTF8String(out);
    return out;
}

DateFormatter DateFormatter::current(const std::string& pattern) {
    return DateFormatter(pattern, LocaleSettings::current().get());
}

// Defaulted here, where Impl is complete, because unique_ptr must see the whole type to delete it.
DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::format(int64_t ms) const {
    // impl_ is null once the formatter has been moved from; its format is null after a refused
    // pattern.
    if (!impl_ || !impl_->format) return "";
    icu::UnicodeString text;
    impl_->format->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform
