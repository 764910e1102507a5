#pragma once
// A Device's language and time-zone settings: its preferred languages as BCP-47 tags ("de-CH", never
// "de_CH"), the first of which is the locale dates are formatted in, and its time-zone id
// ("Europe/Zurich"). Owned by the Device (Device::shared<LocaleSettings>()); thread-safe.
// A new Device starts from the process defaults, which come from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG; TZ) unless a test or the executable pins them with setProcessDefaults.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {

struct LocaleValue {
    // The language of a process whose environment names none, and of a value without languages.
    static constexpr const char* kFallbackLanguage = "en-US";

    std::vector<std::string> preferredLanguages;  // BCP-47 tags, most preferred first
    std::string timeZoneId;                       // a zone id known to the time-zone database

    // The tag dates are formatted in: the first preferred language.
    std::string languageTag() const {
        return preferredLanguages.empty() ? kFallbackLanguage : preferredLanguages.front();
    }
    // The language alone, without region or script: "en" for "en-GB".
    std::string languageCode() const {
        const std::string tag = languageTag();
        return tag.substr(0, tag.find('-'));
    }
    bool operator==(const LocaleValue&) const = default;
};

class LocaleSettings {
public:
    LocaleSettings();
    LocaleSettings(const LocaleSettings&) = delete;
    LocaleSettings& operator=(const LocaleSettings&) = delete;

    // The settings of the current Device.
    static LocaleSettings& current();

    LocaleValue get() const;
    // Tags in any common spelling ("de_CH.UTF-8", "de-ch") are stored as BCP-47; ones that are not
    // locales are dropped. Answers an error, and changes nothing, when no usable tag is left.
    OptionalError setPreferredLanguages(const std::vector<std::string>& tags);
    // Answers an error, and changes nothing, for an id the time-zone database does not know.
    OptionalError setTimeZoneId(const std::string& timeZoneId);

    // What new Devices start from: environmentDefaults(), read once on first use, unless pinned.
    static LocaleValue processDefaults();
    // What the environment says now: languages from LANGUAGE (a ':' list), then the first of LC_ALL,
    // LC_MESSAGES, LANG ("en-US" when none is usable); the zone from TZ, else the host's, else "UTC".
    static LocaleValue environmentDefaults();
    // Pins the defaults for Devices made from now on (tests, the executable). The value is normalised
    // like the setters' arguments; an unusable value is refused with an error.
    static OptionalError setProcessDefaults(const LocaleValue& value);

    // Whether the platform's own texts (the toolkit's buttons and captions, byte counts) are in English: on
    // a Device whose first language is English. Italian, their default, on any other Device and where no
    // Device is current.
    static bool platformTextsInEnglish();

    // tag as a BCP-47 tag, or nothing when it is not a locale. "C" and "POSIX" read as "en-US".
    static std::optional<std::string> languageTagFor(const std::string& tag);
    static bool knownTimeZone(const std::string& timeZoneId);

private:
    mutable RankedMutex mutex_;
    LocaleValue value_;  // guarded by mutex_
};

}  // namespace platform
