/*
 * Turns a moment into the words a reader sees for its age. timeFromNowToString takes the age from
 * the Device's clock, offers it to recentTimeText first, and goes on to an hour count or a
 * formatted date only when that answers nothing. The wording and the date pattern both come from
 * ChatLocal, so a translation can change either.
 */
#include "chat_engine/ChatStringUtil.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "chat_engine/ChatLocal.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// Every word's first letter upper case and the rest lower case, in the Device's language.
std::string capitalized(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    const std::string tag = platform::LocaleSettings::current().get().languageTag();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    // With a null break iterator ICU finds the word starts itself; a language tag it cannot parse
    // falls back to the root locale's casing.
    unicode.toTitle(nullptr, U_SUCCESS(status) ? locale : icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace

// The limits are tested in rising order, so a test needs only its upper bound, and a negative age
// passes the first. 150 seconds gives 2 and the minutes text.
std::optional<std::string> ChatStringUtil::recentTimeText(double secondsAgo) {
    if (secondsAgo < 60) return ChatLocal::translate("FewSecondsAgoLKey");
    if (secondsAgo < 120) return ChatLocal::translate("AboutAMinuteAgoLKey");
    if (secondsAgo < 3600) {
        const int minutes = static_cast<int>(secondsAgo / 60);
        return platform::format("%d ", {minutes}) + ChatLocal::translate("MinutesAgoLKey");
    }
    if (secondsAgo < 5400) return ChatLocal::translate("AboutAnHourAgoLKey");
    return std::nullopt;
}

std::string ChatStringUtil::timeFromNowToString(int64_t dateMs) {
    const double secondsAgo = static_cast<double>(platform::Device::current().nowMs() - dateMs) / 1000.0;
    if (auto recent = recentTimeText(secondsAgo)) return *recent;
    // Reached from 5400 seconds on and cut to whole hours: 9000 seconds gives 2, and 86400 still
    // gives 24 rather than a date.
    if (secondsAgo <= 86400) {
        const int hours = static_cast<int>(secondsAgo / 3600);
        return platform::format("%d ", {hours}) + ChatLocal::translate("HoursAgoLKey");
    }
    const std::string pattern = ChatLocal::translate("TimeToStringDateFormat");
    return capitalized(platform::DateFormatter::current(pattern).format(dateMs));
}

int64_t ChatStringUtil::daysBetweenDate(int64_t fromMs, int64_t toMs) {
    return platform::Calendar::current().daysBetween(fromMs, toMs);
}

}  // namespace tandivo::chat
