/*
 * Turns language tags and time-zone ids into checked settings, kept once for the process and once
 * in each LocaleSettings. Languages pass through languageTagFor and zones through knownTimeZone,
 * both without a lock, and a mutex is taken only to store or copy the result. The process defaults
 * are filled from the environment on first use or pinned beforehand. A LocaleSettings copies them
 * when it is constructed, so pinning them later leaves existing instances as they were.
 */
#include "platform/foundation/locale_settings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include <unicode/timezone.h>
#include <unicode/uloc.h>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"

namespace platform {
namespace {

constexpr const char* kFallbackTimeZone = "UTC";

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Duplicates are looked for after normalising, so "de_CH.UTF-8" followed by "de-CH" leaves one
// "de-CH", at the place of the first. Tags that are no locale are dropped, which can leave the
// list empty; callers check for that.
std::vector<std::string> normalisedLanguages(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    for (const std::string& tag : tags) {
        auto normal = LocaleSettings::languageTagFor(tag);
        if (normal && std::find(out.begin(), out.end(), *normal) == out.end()) out.push_back(*normal);
    }
    return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // With <=, text that is empty or ends in a separator still yields a last empty part: "de:"
    // gives "de" and "". The last part sets start to size + 1, which ends the loop. languageTagFor
    // drops the empty parts later.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // getenv answers null for an unset variable, which a std::string must not be built from; unset
    // and empty therefore look the same to callers.
    return value ? value : "";
}

Error noLanguageError() { return Error{"platform.locale", 1, "no usable preferred language"}; }

OptionalError timeZoneError(const std::string& timeZoneId) {
    if (LocaleSettings::knownTimeZone(timeZoneId)) return std::nullopt;
    return Error{"platform.locale", 2, "unknown time zone \"" + timeZoneId + "\""};
}

struct ProcessDefaults {
    RankedMutex mutex{lock_rank::kLeaf, "LocaleSettings defaults"};
    std::optional<LocaleValue> value;
};

ProcessDefaults& processDefaultsState() {
    static ProcessDefaults state;
    return state;
}

}  // namespace

std::optional<std::string> LocaleSettings::languageTagFor(const std::string& tag) {
    // POSIX spellings carry a charset and a modifier ("de_CH.UTF-8@euro") that are not part of a locale.
    std::string base = tag.substr(0, tag.find_first_of(".@"));
    // Compared after the cut above, so "C.UTF-8" reads as the fallback language too.
    if (base == "C" || base == "POSIX") return LocaleValue::kFallbackLanguage;
    if (base.empty()) return std::nullopt;
    std::replace(base.begin(), base.end(), '-', '_');

    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(base.c_str(), canonical, sizeof canonical, &status);
    // ICU reports a name that exactly fills the buffer as a warning, which U_FAILURE lets through.
    // Without its terminator, the next call would read past the end of canonical.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;

    char bcp47[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    // Strict makes ICU fail on a field it cannot express in BCP-47, where it would otherwise leave
    // that field out and answer a different locale.
    int32_t length = uloc_toLanguageTag(canonical, bcp47, sizeof bcp47, /*strict=*/true, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0) return std::nullopt;
    std::string result(bcp47, static_cast<size_t>(length));
    // "und" is BCP-47 for an undetermined language, so it names nothing to prefer.
    if (result == "und") return std::nullopt;
    return result;
}

bool LocaleSettings::knownTimeZone(const std::string& timeZoneId) {
    if (timeZoneId.empty()) return false;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZoneId)));
    // For an id it does not know, ICU answers its unknown zone instead of null, hence the
    // comparison.
    return zone && *zone != icu::TimeZone::getUnknown();
}

LocaleValue LocaleSettings::environmentDefaults() {
    std::vector<std::string> tags = split(environment("LANGUAGE"), ':');
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (std::string value = environment(name); !value.empty()) {
            tags.push_back(value);
            // Only the first variable that is set counts, even if its value turns out unusable.
            // LANGUAGE="de:fr" with LANG="de_CH.UTF-8" gives de, fr, de-CH.
            break;
        }
    }
    LocaleValue value{normalisedLanguages(tags), ""};
    if (value.preferredLanguages.empty()) value.preferredLanguages.push_back(LocaleValue::kFallbackLanguage);

    std::string zone = environment("TZ");
    // POSIX lets TZ start with a colon: ":Europe/Zurich" is looked up as "Europe/Zurich".
    if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
    // An unset TZ comes here as well, since knownTimeZone refuses an empty id. The host's id is
    // checked in turn below, before it is preferred to the fallback.
    if (!knownTimeZone(zone)) {
        std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
        icu::UnicodeString hostId;
        if (host) host->getID(hostId);
        zone = utf8(hostId);
    }
    value.timeZoneId = knownTimeZone(zone) ? zone : kFallbackTimeZone;
    return value;
}

LocaleValue LocaleSettings::processDefaults() {
    auto& state = processDefaultsState();
    std::lock_guard lock(state.mutex);
    // Read under the lock, so threads racing for the first use agree on one value; later changes
    // to the environment go unnoticed.
    if (!state.value) state.value = environmentDefaults();
    return *state.value;
}

OptionalError LocaleSettings::setProcessDefaults(const LocaleValue& value) {
    // Built and checked in a local first, so a refused value leaves the earlier defaults standing.
    LocaleValue normal{normalisedLanguages(value.preferredLanguages), value.timeZoneId};
    if (normal.preferredLanguages.empty()) return noLanguageError();
    if (auto error = timeZoneError(normal.timeZoneId)) return error;
    auto& state = processDefaultsState();
    std::lock_guard lock(state.mutex);
    state.value = std::move(normal);
    return std::nullopt;
}

LocaleSettings::LocaleSettings() : mutex_(lock_rank::kLeaf, "LocaleSettings"), value_(processDefaults()) {}

LocaleSettings& LocaleSettings::current() { return Device::current().shared<LocaleSettings>(); }

bool LocaleSettings::platformTextsInEnglish() {
    // The Device is tested first because current() needs one.
    return Device::currentOrNull() && current().get().languageCode() == "en";
}

LocaleValue LocaleSettings::get() const {
    // The copy is made under the lock, so its languages and zone belong to the same moment.
    std::lock_guard lock(mutex_);
    return value_;
}

OptionalError LocaleSettings::setPreferredLanguages(const std::vector<std::string>& tags) {
    auto languages = normalisedLanguages(tags);
    if (languages.empty()) return noLanguageError();
    std::lock_guard lock(mutex_);
    value_.preferredLanguages = std::move(languages);
    return std::nullopt;
}

OptionalError LocaleSettings::setTimeZoneId(const std::string& timeZoneId) {
    if (auto error = timeZoneError(timeZoneId)) return error;
    std::lock_guard lock(mutex_);
    value_.timeZoneId = timeZoneId;
    return std::nullopt;
}

}  // namespace platform
