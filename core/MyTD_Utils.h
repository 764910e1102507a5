#pragma once
// The data layer's small shared operations: the method trace, the generic error, millisecond timestamps,
// date and relative-time texts, the default language, text tests, the records' merge helpers, SHA-256 and
// AES-256 for the video session exchange, PDF thumbnails and file removal. No instances, no state: every
// operation may be called from any thread. Clock, locale and time zone are the current Device's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo {

class MyTD_Utils {
public:
    MyTD_Utils() = delete;

    // Tracing and errors -------------------------------------------------------------------------------

    // Writes "\n[HH:mm:ss] thread:<thread> - method:<label>" to the system log. Labels are the class name,
    // a colon and the method name ("MyTD_Messages_Manager:sendMessage"); answers add ":response". Outside
    // any Device's work (World-side code, plain records in tests) the time is the process clock's, in the
    // process's default zone.
    static void logCurrentMethod(std::string_view label);
    // The data layer's own error: empty domain, the given code, no user information. Codes in use: 0, the
    // generic failure; 99, a cloud node that does not exist.
    static platform::Error createGenericErrorWithCode(int32_t code);

    // Timestamps (milliseconds since 1970) -------------------------------------------------------------

    // Now on the current Device's clock.
    static int64_t getCurrentTimestampNumber();
    // The same, in decimal (names of uploaded files).
    static std::string getCurrentTimestampString();
    // A timestamp as a date: whole seconds, the milliseconds dropped toward zero (1999 gives 1000).
    static int64_t getDateFromTimestamp(int64_t timestampMs);

    // Date texts, in the current Device's locale and time zone -----------------------------------------

    static std::string minutesHours(int64_t dateMs);         // "HH:mm"
    static std::string hourDayMonth(int64_t dateMs);         // "HH:mm MMM d"
    static std::string hourDayMonthYear(int64_t dateMs);     // "HH:mm dd/MM/yy"
    static std::string dayMonthYear(int64_t dateMs);         // "dd/MM/yy"
    static std::string dayMinutesHours(int64_t dateMs);      // "dd MMM, HH:mm"
    static std::string dayLongMinutesHours(int64_t dateMs);  // "dd MMMM, HH:mm"
    // The time label of messages, invitations and last-online times: the time alone up to 12 h 20 min
    // of age, or up to a day when the date is not exactly at its own midnight; else time, day and month
    // within the current year; else time and full date.
    static std::string timeFromNowToString(int64_t dateMs);

    // Language -------------------------------------------------------------------------------------------

    // The Device's first preferred language as "ENGLISH", "ITALIAN", "FRENCH", "GERMAN" or "SPANISH" (by
    // the language part of its tag: "de-CH" is "GERMAN"); any other language is "ENGLISH".
    static std::string getDefaultLanguage();

    // Texts ----------------------------------------------------------------------------------------------

    // True for nothing, "" and "null" in any letter case; " null" is a text like any other.
    static bool isStringEmptyOrNull(std::optional<std::string_view> text);
    // Lower-cased (Unicode rules, "ÉLODIE" gives "élodie"), then stripped of white space and line breaks
    // at both ends; nothing gives "".
    static std::string trimLowerString(std::optional<std::string_view> text);
    // Stripped of every Unicode white space and line break at both ends, letter case kept.
    static std::string trimString(std::string_view text);
    // Without spaces at both ends and with every run of spaces inside made one: a public name as a screen
    // reads it, the only form the cloud lets a member claim and speak in notices under.
    static std::string foldSpaces(std::string_view text);
    // Lower-cased by the same Unicode rules, nothing stripped.
    static std::string lowerString(std::string_view text);

    // Merge helpers of the records: the new value from a dictionary (null when the key is missing) and the
    // field's current value give the value to keep. A value of another JSON type than the field's counts
    // as missing, so a wrong type never replaces a value.

    // Any text, "" and "null" included.
    static std::string setCorrectValue_String(const nlohmann::json& value, const std::string& old);
    // A text that is not empty and not "null" in any letter case (identifiers).
    static std::string setCorrectValue_String_NotEmpty(const nlohmann::json& value, const std::string& old);
    static std::optional<std::string> setCorrectValue_String_NotEmpty(const nlohmann::json& value,
                                                                      const std::optional<std::string>& old);
    // Any number, 0 included. A fractional number in a whole-number field keeps its whole part; one that
    // does not fit 64 bits counts as missing.
    static int64_t setCorrectValue_Number(const nlohmann::json& value, int64_t old);
    static double setCorrectValue_Number(const nlohmann::json& value, double old);
    // A number whose whole part is not 0 (timestamps, where 0 means "not known").
    static int64_t setCorrectValue_Number_Not0(const nlohmann::json& value, int64_t old);

    // Hashing and encryption -----------------------------------------------------------------------------

    // SHA-256 of the text's bytes up to its first zero byte, as 64 lower-case hexadecimal characters.
    static std::string sha256HashFor(std::string_view text);
    // AES-256-CBC with PKCS#7 padding. The key is the ASCII of the first 32 hexadecimal characters of
    // sha256HashFor(keyText), the IV that of the first 16 of sha256HashFor(ivText). Nothing on any cipher
    // failure (wrong key, bad padding, bad length).
    static std::optional<platform::Bytes> AES256Decrypt(const platform::Bytes& data, std::string_view keyText,
                                                        std::string_view ivText);
    static std::optional<platform::Bytes> AES256Encrypt(const platform::Bytes& data, std::string_view keyText,
                                                        std::string_view ivText);

    // Files and PDF --------------------------------------------------------------------------------------

    // The first page of the PDF file drawn upright on white into 400 × 600 points at scale 1, centred,
    // its proportions kept and never enlarged. A file that is missing or no PDF answers an error.
    static platform::Result<platform::media::Image> getPdfThumbnail(const std::filesystem::path& path);
    // The same at the given size in pixels.
    static platform::Result<platform::media::Image> pdfThumbnail(const std::filesystem::path& path, int width,
                                                                 int height);

    // Removes the file; the outcome goes to the log only ("Successfully deleted file -:<path> " or
    // "Could not delete file -:<reason> ").
    static void removeFile(const std::filesystem::path& path);
};

}  // namespace tandivo
