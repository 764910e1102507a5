#include "core/MyTD_Utils.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <nlohmann/json.hpp>

#include "core/method_trace.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/media/pdf_document.h"
#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace tandivo {
namespace {

// What the trace shows as the thread: the queue whose task is running ("<main:phone>"), else the
// thread's id. The trace runs at the top of nearly every data-layer method, so neither is put together
// with a stream each time: a stream's locale set-up cost more than the rest of the trace.
std::string currentThreadDescription() {
    if (platform::Queue* queue = platform::Queue::current()) return '<' + queue->label() + '>';
    thread_local const std::string threadId = [] {
        std::ostringstream text;
        text << '<' << std::this_thread::get_id() << '>';
        return text.str();
    }();
    return threadId;
}

// Making a formatter costs far more than using one, and the trace runs at the top of nearly every
// data-layer method: each thread keeps the formatters it made until the locale they were made for changes.
std::string formatDateIn(const platform::LocaleValue& locale, const std::string& pattern, int64_t dateMs) {
    struct Formatters {
        platform::LocaleValue locale;
        std::map<std::string, platform::DateFormatter> byPattern;
    };
    thread_local Formatters cache;
    if (cache.locale != locale) {
        cache.byPattern.clear();
        cache.locale = locale;
    }
    auto formatter = cache.byPattern.find(pattern);
    if (formatter == cache.byPattern.end()) {
        formatter = cache.byPattern.emplace(pattern, platform::DateFormatter(pattern, locale)).first;
    }
    return formatter->second.format(dateMs);
}

std::string formatDate(const std::string& pattern, int64_t dateMs) {
    return formatDateIn(platform::LocaleSettings::current().get(), pattern, dateMs);
}

// The trace shows whole seconds, and a store write traces three methods: each thread makes the text of a
// second once for its locale and answers it again until the second or the locale changes.
std::string traceTimeIn(const platform::LocaleValue& locale, int64_t dateMs) {
    struct Shown {
        platform::LocaleValue locale;
        int64_t second = 0;
        std::string text;
    };
    thread_local std::optional<Shown> last;
    const int64_t second = dateMs >= 0 ? dateMs / 1000 : (dateMs - 999) / 1000;
    if (!last || last->second != second || last->locale != locale) {
        last = Shown{locale, second, formatDateIn(locale, "HH:mm:ss", dateMs)};
    }
    return last->text;
}

std::string traceTime() {
    if (platform::Device* device = platform::Device::currentOrNull()) {
        return traceTimeIn(platform::LocaleSettings::current().get(), device->nowMs());
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return traceTimeIn(platform::LocaleSettings::processDefaults(),
                       std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Root-locale rules, so the result does not depend on the Device's language (no Turkish dotless i).
icu::UnicodeString lowerCased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    return unicode;
}

std::string utf8(const icu::UnicodeString& unicode) {
    std::string text;
    unicode.toUTF8String(text);
    return text;
}

// Without white space and line breaks at both ends. White_Space covers blanks, tabs, no-break spaces and
// every line break (LF, CR, NEL, U+2028, ...).
std::string trimmedWhiteSpace(const icu::UnicodeString& text) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(previous))) break;
        end = previous;
    }
    return utf8(text.tempSubStringBetween(start, end));
}

// Whole-number value of a JSON number; nothing for other types and for numbers beyond 64 bits.
std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is exactly representable; everything strictly inside (-2^63, 2^63) truncates safely.
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(number) || number >= kLimit || number <= -kLimit) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

bool isTextEmptyOrNull(const nlohmann::json& value) {
    return !value.is_string() || MyTD_Utils::isStringEmptyOrNull(value.get_ref<const std::string&>());
}

// The cipher key or IV: the ASCII of the first `length` hexadecimal characters of the text's SHA-256.
platform::Bytes hashedSecret(std::string_view text, size_t length) {
    return platform::bytesOf(MyTD_Utils::sha256HashFor(text).substr(0, length));
}

}  // namespace

void MyTD_Utils::logCurrentMethod(std::string_view label) {
    if (!methodTraceShown()) return;
    std::string line = "\n[" + traceTime() + "] thread:" + currentThreadDescription() + " - method:";
    line += label;
    platform::systemLog(line);
}

platform::Error MyTD_Utils::createGenericErrorWithCode(int32_t code) {
    return platform::Error{"", code, "generic error " + std::to_string(code), nlohmann::json::object()};
}

int64_t MyTD_Utils::getCurrentTimestampNumber() { return platform::Device::current().nowMs(); }

std::string MyTD_Utils::getCurrentTimestampString() { return std::to_string(getCurrentTimestampNumber()); }

int64_t MyTD_Utils::getDateFromTimestamp(int64_t timestampMs) { return timestampMs / 1000 * 1000; }

std::string MyTD_Utils::minutesHours(int64_t dateMs) { return formatDate("HH:mm", dateMs); }
std::string MyTD_Utils::hourDayMonth(int64_t dateMs) { return formatDate("HH:mm MMM d", dateMs); }
// "yy" is the calendar year: "YY" (the week-based year) would date 29 December 2025 as "29/12/26".
std::string MyTD_Utils::hourDayMonthYear(int64_t dateMs) { return formatDate("HH:mm dd/MM/yy", dateMs); }
std::string MyTD_Utils::dayMonthYear(int64_t dateMs) { return formatDate("dd/MM/yy", dateMs); }
std::string MyTD_Utils::dayMinutesHours(int64_t dateMs) { return formatDate("dd MMM, HH:mm", dateMs); }
std::string MyTD_Utils::dayLongMinutesHours(int64_t dateMs) { return formatDate("dd MMMM, HH:mm", dateMs); }

std::string MyTD_Utils::timeFromNowToString(int64_t dateMs) {
    constexpr int64_t kTimeOnlyAgeMs = 44'400'000;     // 12 h 20 min
    constexpr int64_t kDayMs = 86'400'000;
    const int64_t nowMs = platform::Device::current().nowMs();
    const int64_t ageMs = nowMs - dateMs;
    const platform::Calendar calendar = platform::Calendar::current();
    if (ageMs <= kTimeOnlyAgeMs) return minutesHours(dateMs);
    // The start of the date's own day, not today's: only a date exactly at midnight falls through.
    if (ageMs <= kDayMs && dateMs > calendar.startOfDay(dateMs)) return minutesHours(dateMs);
    return calendar.isSameYear(dateMs, nowMs) ? hourDayMonth(dateMs) : hourDayMonthYear(dateMs);
}

std::string MyTD_Utils::getDefaultLanguage() {
    // Tags are stored as BCP-47 ("de-CH"), so the language is the lower-case part before the first "-".
    const platform::LocaleValue locale = platform::LocaleSettings::current().get();
    const std::string language = locale.languageTag().substr(0, locale.languageTag().find('-'));
    if (language == "it") return "ITALIAN";
    if (language == "fr") return "FRENCH";
    if (language == "de") return "GERMAN";
    if (language == "es") return "SPANISH";
    return "ENGLISH";
}

bool MyTD_Utils::isStringEmptyOrNull(std::optional<std::string_view> text) {
    // No character outside ASCII lower-cases to n, u or l, so comparing the four bytes without case gives
    // what lower-casing the whole text would, without the cost (identifiers are merged by the thousand).
    constexpr std::string_view kNull = "null";
    if (!text || text->empty()) return true;
    return text->size() == kNull.size() &&
           std::equal(text->begin(), text->end(), kNull.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b; });
}

std::string MyTD_Utils::lowerString(std::string_view text) { return utf8(lowerCased(text)); }

std::string MyTD_Utils::trimLowerString(std::optional<std::string_view> text) {
    if (!text) return "";
    return trimmedWhiteSpace(lowerCased(*text));
}

std::string MyTD_Utils::trimString(std::string_view text) {
    return trimmedWhiteSpace(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

std::string MyTD_Utils::foldSpaces(std::string_view text) {
    std::string folded;
    for (const char c : text) {
        if (c == ' ' && (folded.empty() || folded.back() == ' ')) continue;
        folded += c;
    }
    if (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return folded;
}

std::string MyTD_Utils::setCorrectValue_String(const nlohmann::json& value, const std::string& old) {
    return value.is_string() ? value.get<std::string>() : old;
}

std::string MyTD_Utils::setCorrectValue_String_NotEmpty(const nlohmann::json& value, const std::string& old) {
    return isTextEmptyOrNull(value) ? old : value.get<std::string>();
}

std::optional<std::string> MyTD_Utils::setCorrectValue_String_NotEmpty(const nlohmann::json& value,
                                                                       const std::optional<std::string>& old) {
    return isTextEmptyOrNull(value) ? old : std::optional<std::string>(value.get<std::string>());
}

int64_t MyTD_Utils::setCorrectValue_Number(const nlohmann::json& value, int64_t old) {
    return wholeNumber(value).value_or(old);
}

double MyTD_Utils::setCorrectValue_Number(const nlohmann::json& value, double old) {
    return value.is_number() ? value.get<double>() : old;
}

int64_t MyTD_Utils::setCorrectValue_Number_Not0(const nlohmann::json& value, int64_t old) {
    const std::optional<int64_t> number = wholeNumber(value);
    return number && *number != 0 ? *number : old;
}

std::string MyTD_Utils::sha256HashFor(std::string_view text) {
    return platform::media::crypto::sha256Hex(text.substr(0, text.find('\0')));
}

std::optional<platform::Bytes> MyTD_Utils::AES256Decrypt(const platform::Bytes& data, std::string_view keyText,
                                                         std::string_view ivText) {
    return platform::media::crypto::aes256CbcDecrypt(data, hashedSecret(keyText, 32), hashedSecret(ivText, 16));
}

std::optional<platform::Bytes> MyTD_Utils::AES256Encrypt(const platform::Bytes& data, std::string_view keyText,
                                                         std::string_view ivText) {
    return platform::media::crypto::aes256CbcEncrypt(data, hashedSecret(keyText, 32), hashedSecret(ivText, 16));
}

platform::Result<platform::media::Image> MyTD_Utils::getPdfThumbnail(const std::filesystem::path& path) {
    return pdfThumbnail(path, 400, 600);
}

platform::Result<platform::media::Image> MyTD_Utils::pdfThumbnail(const std::filesystem::path& path, int width,
                                                                  int height) {
    platform::Result<platform::media::PdfDocument> document = platform::media::PdfDocument::open(path);
    if (!document.ok()) return platform::Result<platform::media::Image>::failure(*document.error);
    return document.value->renderPage(0, width, height);
}

void MyTD_Utils::removeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::remove(path, error)) {
        platform::systemLog(platform::format("Successfully deleted file -:%@ ", {path.string()}));
    } else {
        const std::string reason = error ? error.message() : "no such file";
        platform::systemLog(platform::format("Could not delete file -:%@ ", {reason}));
    }
}

}  // namespace tandivo
