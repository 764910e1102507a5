// The data layer's helpers on a pinned Device: clock, locale and time zone fixed by the test.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Utils.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "tests/support/json.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/test_world.h"

namespace tandivo {
namespace {

using nlohmann::json;

// Milliseconds of a wall-clock time in Rome in winter (UTC+1), which every date of these tests is.
int64_t romeMs(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
    using namespace std::chrono;
    // The zone offset is taken off by hand, so hour 0 becomes hour -1 and the sum rolls back a
    // day: 00:30 on 1 January 2026 gives 23:30 UTC on 31 December 2025. The offset is fixed at one
    // hour, so a summer date passed here would read an hour later on a Rome clock.
    const sys_seconds utc = sys_days{std::chrono::year{year} / month / day} + hours{hour - 1} + minutes{minute} +
                            seconds{second};
    return duration_cast<milliseconds>(utc.time_since_epoch()).count();
}

// The members are initialised in the order declared: the world first, then the device it lends,
// then the scope that makes that device the current one. They end in reverse, so the scope is left
// before the world that owns the device goes away. Keep this order when adding members.
class MyTD_UtilsTest : public ::testing::Test {
protected:
    // Each test starts from US English and Rome time; a test that needs something else calls
    // setLocale again.
    MyTD_UtilsTest() : device_(world_.device("phone")), scope_(device_) {
        setLocale("en-US", "Europe/Rome");
    }

    void setLocale(const std::string& language, const std::string& zone) {
        auto& settings = device_.shared<platform::LocaleSettings>();
        // Both setters answer an optional error, so an empty one means success. ASSERT needs a
        // function returning void, and a failure leaves only this helper: the test that called it
        // goes on.
        ASSERT_FALSE(settings.setPreferredLanguages({language}).has_value()) << language;
        ASSERT_FALSE(settings.setTimeZoneId(zone).has_value()) << zone;
    }
    // The Device's clock reads nowMs (its skew from the World's clock).
    void setNow(int64_t nowMs) { device_.setClockSkew(nowMs - world_.world().nowMs()); }

    test::TestWorld world_;
    platform::Device& device_;
    platform::DeviceScope scope_;
};

// ---------------------------------------------------------------------------------------------------
// Trace and errors

TEST_F(MyTD_UtilsTest, TraceLineHasTheTimeOfTheDeviceTheQueueAndTheLabel) {
    // The time wanted in the trace is a Rome time, the same zone the constructor set, so it reads
    // back unchanged as 10:31:05.
    setNow(romeMs(2025, 12, 13, 10, 31, 5));
    platform::LogCapture capture;
    // Running on the device's main queue is what puts main:phone in the line; off a queue the name
    // would be a thread id, as the next test shows.
    device_.runAsMain([] { MyTD_Utils::logCurrentMethod("MyTD_Messages_Manager:sendMessage:response"); });
    EXPECT_EQ(capture.lines(),
              std::vector<std::string>{"\n[10:31:05] thread:<main:phone> - method:MyTD_Messages_Manager:sendMessage:response"});

    capture.clear();
    // The clock is not touched, only the zone: 10:31:05 in Rome is 09:31:05 UTC and so 18:31:05 in
    // Tokyo. A time formatter that kept its first zone would fail here.
    setLocale("en-US", "Asia/Tokyo");
    device_.runAsMain([] { MyTD_Utils::logCurrentMethod("A:b"); });
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"\n[18:31:05] thread:<main:phone> - method:A:b"});

    // The last millisecond of that second, then the next second.
    capture.clear();
    // At 999 ms the trace must still say second 05, so the fraction is dropped and not rounded.
    // Tokyo remains the zone, hence hour 18 in both lines.
    setNow(romeMs(2025, 12, 13, 10, 31, 5) + 999);
    device_.runAsMain([] { MyTD_Utils::logCurrentMethod("A:b"); });
    setNow(romeMs(2025, 12, 13, 10, 31, 6));
    device_.runAsMain([] { MyTD_Utils::logCurrentMethod("A:b"); });
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"\n[18:31:05] thread:<main:phone> - method:A:b",
                                                         "\n[18:31:06] thread:<main:phone> - method:A:b"}));
}

// Off every queue the trace names the thread by its id, each thread its own (the description is kept a thread).
TEST_F(MyTD_UtilsTest, TraceOffTheQueuesNamesEachThreadByItsOwnId) {
    // A thread id can be turned into text only by streaming it, so the expected names are made
    // that way.
    const auto idOf = [](std::thread::id id) {
        std::ostringstream text;
        text << id;
        return text.str();
    };
    platform::LogCapture capture;
    MyTD_Utils::logCurrentMethod("A:b");
    std::thread::id other;
    // The thread is joined at once, so its id and its log line are complete before this thread
    // reads them. It enters no device scope, and the checks below look only at what follows the
    // time.
    std::thread([&] {
        other = std::this_thread::get_id();
        MyTD_Utils::logCurrentMethod("A:c");
    }).join();
    // This third call, after the other thread's, completes the proof. One description shared by
    // all threads would show up either in A:c, with this thread's id, or in A:d, with the other's.
    MyTD_Utils::logCurrentMethod("A:d");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string here = idOf(std::this_thread::get_id());
    // If the two ids gave the same text, the checks below could pass without telling the threads
    // apart.
    ASSERT_NE(idOf(other), here);
    EXPECT_TRUE(lines[0].ends_with("] thread:<" + here + "> - method:A:b")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("] thread:<" + idOf(other) + "> - method:A:c")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("] thread:<" + here + "> - method:A:d")) << lines[2];
}

TEST_F(MyTD_UtilsTest, GenericErrorHasAnEmptyDomainAndTheCode) {
    // Zero and a negative code go through like any other: the helper builds an error for each and
    // does not read 0 as success.
    for (int32_t code : {0, 99, -1}) {
        const platform::Error error = MyTD_Utils::createGenericErrorWithCode(code);
        EXPECT_EQ(error.domain, "");
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.userInfo, json::object());
    }
}

// ---------------------------------------------------------------------------------------------------
// Timestamps and dates

TEST_F(MyTD_UtilsTest, CurrentTimestampIsTheDevicesClock) {
    // The value ends in 123 ms to show that both getters keep the milliseconds, and the text is
    // plain digits without the grouping a US English number format would add.
    setNow(1765621865123);
    EXPECT_EQ(MyTD_Utils::getCurrentTimestampNumber(), 1765621865123);
    EXPECT_EQ(MyTD_Utils::getCurrentTimestampString(), "1765621865123");
}

TEST_F(MyTD_UtilsTest, DateFromTimestampDropsTheMillisecondsTowardZero) {
    // The result is still in milliseconds, cut to a whole second. The negative case fixes the
    // direction: -1999 gives -1000, where rounding down would give -2000.
    const std::pair<int64_t, int64_t> cases[] = {{1999, 1000}, {1000, 1000}, {999, 0}, {0, 0}, {-1999, -1000},
                                                 {1765621865123, 1765621865000}};
    for (const auto& [timestamp, date] : cases) EXPECT_EQ(MyTD_Utils::getDateFromTimestamp(timestamp), date) << timestamp;
}

TEST_F(MyTD_UtilsTest, DateTextsInTheDevicesLocaleAndZone) {
    // Each row holds a pointer to the formatter under test, so one loop can run them all under
    // different languages.
    struct Case {
        const char* language;
        int64_t date;
        std::string (*text)(int64_t);
        const char* expected;
    };
    // Day, hour and minute all have one digit, which shows where a zero is added: the numeric
    // dates and the day-first texts write 05, while the month-first text writes a bare 5.
    const int64_t morning = romeMs(2025, 12, 5, 8, 7, 9);
    // 29 December 2025 lies in week 1 of 2026: the year written must still be 25.
    const int64_t lastWeek = romeMs(2025, 12, 29, 23, 59);
    const Case cases[] = {
        {"en-US", morning, MyTD_Utils::minutesHours, "08:07"},
        {"en-US", morning, MyTD_Utils::hourDayMonth, "08:07 Dec 5"},
        {"en-US", morning, MyTD_Utils::hourDayMonthYear, "08:07 05/12/25"},
        {"en-US", morning, MyTD_Utils::dayMonthYear, "05/12/25"},
        {"en-US", morning, MyTD_Utils::dayMinutesHours, "05 Dec, 08:07"},
        {"en-US", morning, MyTD_Utils::dayLongMinutesHours, "05 December, 08:07"},
        {"en-US", lastWeek, MyTD_Utils::hourDayMonthYear, "23:59 29/12/25"},
        {"en-US", lastWeek, MyTD_Utils::dayMonthYear, "29/12/25"},
        {"it-IT", morning, MyTD_Utils::hourDayMonth, "08:07 dic 5"},
        {"it-IT", morning, MyTD_Utils::dayLongMinutesHours, "05 dicembre, 08:07"},
    };
    for (const Case& test : cases) {
        // The language changes between rows of one run, so the Italian rows also show that month
        // names are not kept from the English ones. The order of the parts stays the same in both
        // languages; only the names differ.
        setLocale(test.language, "Europe/Rome");
        EXPECT_EQ(test.text(test.date), test.expected) << test.language;
    }
}

// One moment seen from another: now is what the device's clock is set to, date is the moment to
// describe, both in milliseconds since 1970. The zone matters because midnight and the year are
// judged in it.
struct RelativeCase {
    const char* what;
    int64_t now;
    int64_t date;
    const char* zone;
    const char* expected;
};

// The cases pin three forms. Up to exactly 24 hours old, or in the future, a date shows only its
// time, unless it falls on local midnight. Older ones in the current local year add month and day,
// and those of another year get the numeric date with the year. Being yesterday changes nothing by
// itself: 21:39 of the evening before still shows as a bare time.
TEST_F(MyTD_UtilsTest, RelativeTimeAroundTheDayTheYearAndNewYear) {
    const int64_t noonish = romeMs(2025, 12, 13, 10, 0);
    // From 09:00 on New Year's Day, 23:30 the night before is 9.5 hours old and shows only the
    // time, though the year differs. 08:00 of that day is 25 hours old, so the year check applies
    // and the text becomes 08:00 31/12/25.
    const int64_t newYear = romeMs(2026, 1, 1, 9, 0);
    const RelativeCase cases[] = {
        {"a minute ago", noonish, romeMs(2025, 12, 13, 9, 59), "Europe/Rome", "09:59"},
        {"in the future", noonish, romeMs(2025, 12, 13, 11, 0), "Europe/Rome", "11:00"},
        {"exactly 12 h 20 min", noonish, noonish - 44'400'000, "Europe/Rome", "21:40"},
        {"a second older, yesterday", noonish, noonish - 44'401'000, "Europe/Rome", "21:39"},
        {"exactly a day, not at midnight", noonish, romeMs(2025, 12, 12, 10, 0), "Europe/Rome", "10:00"},
        {"a day and a minute", noonish, romeMs(2025, 12, 12, 9, 59), "Europe/Rome", "09:59 Dec 12"},
        {"at its own midnight, 20 h old", romeMs(2025, 12, 13, 20, 0), romeMs(2025, 12, 13, 0, 0), "Europe/Rome",
         "00:00 Dec 13"},
        // The same moment is 23:00 in UTC, not a midnight there.
        {"that moment in another zone", romeMs(2025, 12, 13, 20, 0), romeMs(2025, 12, 13, 0, 0), "UTC", "23:00"},
        {"a year ago", noonish, romeMs(2024, 12, 13, 10, 0), "Europe/Rome", "10:00 13/12/24"},
        {"New Year: last night", newYear, romeMs(2025, 12, 31, 23, 30), "Europe/Rome", "23:30"},
        {"New Year: a day ago, last year", newYear, romeMs(2025, 12, 31, 8, 0), "Europe/Rome", "08:00 31/12/25"},
        {"New Year: week 1 of the new year", newYear, romeMs(2025, 12, 29, 12, 0), "Europe/Rome", "12:00 29/12/25"},
        {"New Year's Eve: two days ago", romeMs(2025, 12, 31, 23, 0), romeMs(2025, 12, 29, 20, 0), "Europe/Rome",
         "20:00 Dec 29"},
        {"New Year in Rome is still last year in UTC", romeMs(2026, 1, 1, 0, 30), romeMs(2025, 12, 30, 0, 30), "UTC",
         "23:30 Dec 29"},
    };
    for (const RelativeCase& test : cases) {
        // Zone and clock are both set for each case, since the rows mix them. In the last row the
        // clock reads 23:30 on 31 December in UTC, so a date two days earlier is still of the same
        // year and needs no year in its text.
        setLocale("en-US", test.zone);
        setNow(test.now);
        EXPECT_EQ(MyTD_Utils::timeFromNowToString(test.date), test.expected) << test.what;
    }
}

// ---------------------------------------------------------------------------------------------------
// Language and texts

TEST_F(MyTD_UtilsTest, DefaultLanguageFromTheFirstPreferredTag) {
    // Only the part before the first hyphen or underscore decides, so a bare fr and a POSIX-style
    // de_CH.UTF-8 work too. A language outside the five known ones, such as pt or ja, falls back
    // to ENGLISH.
    const std::pair<const char*, const char*> cases[] = {
        {"en-GB", "ENGLISH"}, {"it-IT", "ITALIAN"}, {"fr", "FRENCH"},   {"de-CH", "GERMAN"}, {"de_CH.UTF-8", "GERMAN"},
        {"es-419", "SPANISH"}, {"pt-BR", "ENGLISH"}, {"ja", "ENGLISH"},
    };
    for (const auto& [tag, language] : cases) {
        setLocale(tag, "Europe/Rome");
        EXPECT_EQ(MyTD_Utils::getDefaultLanguage(), language) << tag;
    }
}

TEST_F(MyTD_UtilsTest, EmptyOrNull) {
    // The word null counts as empty in any mix of cases, but only as the whole text: nothing is
    // trimmed, so a space on either side makes it a real value. Full-width letters are not folded
    // to plain ones.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"", true},       {"null", true},   {"NULL", true},     {"nUlL", true},
        {" null", false},     {"null ", false}, {"nul", false},   {"\"null\"", false}, {"x", false},
        {"\xef\xbc\xae\xef\xbc\xb5\xef\xbc\xac\xef\xbc\xac", false},  // "ＮＵＬＬ" in full-width letters
    };
    for (const auto& [text, empty] : cases) {
        EXPECT_EQ(MyTD_Utils::isStringEmptyOrNull(text), empty) << text.value_or("<nothing>");
    }
}

TEST_F(MyTD_UtilsTest, TrimLowerUsesUnicodeCaseAndWhiteSpace) {
    // The text is lowered, not case-folded: STRASSE and Straße stay different, so two names equal
    // only after folding will not match. Nothing at all and white space alone both give the empty
    // text.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, ""},
        {"  Élodie\n", "élodie"},
        {"ÉLODIE", "élodie"},
        {"\xc2\xa0" "ANNA MARIA\xe2\x80\xa8", "anna maria"},  // no-break space before, line separator after
        {"\t\r\n ", ""},
        {"STRASSE Straße", "strasse straße"},
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},  // the last sigma takes its final form
        {"\xff broken", "\xef\xbf\xbd broken"},  // invalid UTF-8 reads as the replacement character
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(MyTD_Utils::trimLowerString(text), expected) << text.value_or("<nothing>");
    }
}

TEST_F(MyTD_UtilsTest, FoldSpacesDropsTheEndsAndMakesEachRunOne) {
    // Only the plain space is handled. In the last row a no-break space stands before a single
    // plain one, so the run of plain spaces has length one and the text comes back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"  Ana  Maria ", "Ana Maria"},
        {"Ana Maria", "Ana Maria"},
        {"A \t B", "A \t B"},  // other white space is no space a name may hold: the rules refuse it whole
        {"Ana\xC2\xA0 Maria", "Ana\xC2\xA0 Maria"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(MyTD_Utils::foldSpaces(text), expected) << text;
}

// ---------------------------------------------------------------------------------------------------
// Merge helpers: the current value is kept unless the rule takes the new one.

TEST_F(MyTD_UtilsTest, MergeHelpersKeepTheCurrentValueUnlessTheRuleTakesTheNewOne) {
    // One given value is tried on every helper, and the fields after it are the results expected.
    // The text helper takes any string, even an empty one, while the identifier helper also
    // refuses empty texts and null in any case. The number helpers ignore strings, booleans,
    // arrays and objects.
    struct Case {
        json given;
        std::string text;
        std::string identifier;
        // An integer result is cut toward zero before the rule is applied. So 0.9 becomes 0, which
        // the plain number helper stores and the Not0 one refuses, keeping 7. Values above the
        // largest int64_t, such as 2^64 - 1 or 1e19, are refused by both, while the real helper
        // takes them.
        int64_t number;
        int64_t not0;
        double real;
    };
    // Current values: "old", "old", 7, 7, 7.5.
    const Case cases[] = {
        {json(), "old", "old", 7, 7, 7.5},
        {"", "", "old", 7, 7, 7.5},
        {"null", "null", "old", 7, 7, 7.5},
        {"NULL", "NULL", "old", 7, 7, 7.5},
        {"new", "new", "new", 7, 7, 7.5},
        {0, "old", "old", 0, 7, 0.0},
        {0.9, "old", "old", 0, 7, 0.9},
        {-0.9, "old", "old", 0, 7, -0.9},
        {-3, "old", "old", -3, -3, -3.0},
        {1765584000000, "old", "old", 1765584000000, 1765584000000, 1765584000000.0},
        {9223372036854775807ll, "old", "old", 9223372036854775807ll, 9223372036854775807ll, 9223372036854775807.0},
        {18446744073709551615ull, "old", "old", 7, 7, 18446744073709551615.0},
        {1e19, "old", "old", 7, 7, 1e19},
        {true, "old", "old", 7, 7, 7.5},
        {json::array({1}), "old", "old", 7, 7, 7.5},
        {json::object({{"a", 1}}), "old", "old", 7, 7, 7.5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.given.dump());
        EXPECT_EQ(MyTD_Utils::setCorrectValue_String(test.given, "old"), test.text);
        EXPECT_EQ(MyTD_Utils::setCorrectValue_String_NotEmpty(test.given, std::string("old")), test.identifier);
        // The type of the current value picks the form: int64_t{7} the integer one, and 7.5 below
        // the real one. A plain 7 would be an int and could match differently.
        EXPECT_EQ(MyTD_Utils::setCorrectValue_Number(test.given, int64_t{7}), test.number);
        EXPECT_EQ(MyTD_Utils::setCorrectValue_Number_Not0(test.given, 7), test.not0);
        EXPECT_EQ(MyTD_Utils::setCorrectValue_Number(test.given, 7.5), test.real);
    }
    // With no current value a refused identifier leaves nothing, instead of storing the word null,
    // and a good one fills the gap.
    EXPECT_EQ(MyTD_Utils::setCorrectValue_String_NotEmpty("null", std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(MyTD_Utils::setCorrectValue_String_NotEmpty("p1", std::optional<std::string>()), "p1");
}

// ---------------------------------------------------------------------------------------------------
// Hashing and encryption

TEST_F(MyTD_UtilsTest, Sha256InLowerCaseHexUpToTheFirstZeroByte) {
    EXPECT_EQ(MyTD_Utils::sha256HashFor("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(MyTD_Utils::sha256HashFor(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The length is given by hand because a literal passed alone would end at its zero byte. All
    // seven bytes reach the helper, which hashes only the first three, so the result equals that
    // of abc.
    EXPECT_EQ(MyTD_Utils::sha256HashFor(std::string_view("abc\0def", 7)), MyTD_Utils::sha256HashFor("abc"));
}

TEST_F(MyTD_UtilsTest, Aes256WithKeyAndIvDerivedFromTheirHashes) {
    // Pinned with the OpenSSL command line: key = ASCII of sha256("session-pass")[0..32),
    // IV = ASCII of sha256("session-iv")[0..16), AES-256-CBC, PKCS#7.
    const platform::Bytes cipher = *platform::media::crypto::base64Decode("W6d7YoK8IVOX5AMHetCUvQ==");
    // The 14 bytes of text are padded with two more to one block of 16. Comparing with a fixed
    // result, and not just with a round trip, pins the way key and IV are derived: changing it
    // would make data already encrypted unreadable.
    EXPECT_EQ(MyTD_Utils::AES256Encrypt(platform::bytesOf("sessionId-1234"), "session-pass", "session-iv"), cipher);
    EXPECT_EQ(MyTD_Utils::AES256Decrypt(cipher, "session-pass", "session-iv"), platform::bytesOf("sessionId-1234"));

    // The format carries no check value, so a wrong password shows only as padding that does not
    // fit after decryption. With fixed data the outcome is the same on every run.
    EXPECT_EQ(MyTD_Utils::AES256Decrypt(cipher, "other-pass", "session-iv"), std::nullopt);
    // Fifteen bytes are no whole number of 16-byte blocks, so there is nothing to decrypt.
    EXPECT_EQ(MyTD_Utils::AES256Decrypt(platform::Bytes(cipher.begin(), cipher.end() - 1), "session-pass", "session-iv"),
              std::nullopt);
    // Even an empty plain text encrypts to one full block of padding, so an empty cipher is never
    // valid input.
    EXPECT_EQ(MyTD_Utils::AES256Decrypt({}, "session-pass", "session-iv"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------
// Files and PDF

// A one-page PDF of 200 × 300 points, black in its top 50 points.
std::string onePagePdf() { return test::makePdf({"0 0 0 rg 0 250 200 50 re f\n"}); }

TEST_F(MyTD_UtilsTest, PdfThumbnailIsTheFirstPageUprightOnWhite) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "document.pdf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the helper opens it.
    std::ofstream(file, std::ios::binary) << onePagePdf();

    const platform::Result<platform::media::Image> thumbnail = MyTD_Utils::getPdfThumbnail(file);
    ASSERT_TRUE(thumbnail.ok()) << thumbnail.error->text();
    // The picture has a fixed canvas of 400 × 600. A page of 200 × 300 is centred on it with (400
    // - 200) / 2 = 100 columns free on each side and (600 - 300) / 2 = 150 rows above and below.
    ASSERT_EQ(thumbnail.value->width(), 400);
    ASSERT_EQ(thumbnail.value->height(), 600);
    // The page is not enlarged: 200 × 300 in the middle, so its top band covers rows 150 to 200.
    const platform::media::Rgba white{255, 255, 255, 255};
    const platform::media::Rgba black{0, 0, 0, 255};
    EXPECT_EQ(thumbnail.value->pixel(200, 175), black) << "the band is at the top: the page is upright";
    // Row 425 lies inside the page, which ends at row 450. In a page drawn upside down the band
    // would cover rows 400 to 450 and this pixel would be black, as PDF counts y upward and
    // bitmaps downward.
    EXPECT_EQ(thumbnail.value->pixel(200, 425), white);
    EXPECT_EQ(thumbnail.value->pixel(5, 5), white) << "white where the page does not reach";

    // A missing file and a file that is no PDF both come back as a failed result, which the caller
    // must check before using the value.
    EXPECT_FALSE(MyTD_Utils::getPdfThumbnail(folder.path() / "missing.pdf").ok());
    std::ofstream(folder.path() / "not.pdf") << "plain text";
    EXPECT_FALSE(MyTD_Utils::getPdfThumbnail(folder.path() / "not.pdf").ok());
}

TEST_F(MyTD_UtilsTest, RemoveFileReportsOnlyThroughTheLog) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "viewer.pdf";
    std::ofstream(file) << "x";
    platform::LogCapture capture;
    MyTD_Utils::removeFile(file);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Successfully deleted file -:" + file.string() + " "});

    // The file is already gone, so the second removal fails. The call still returns normally, and
    // the log line is the only sign of it.
    capture.clear();
    MyTD_Utils::removeFile(file);
    ASSERT_EQ(capture.lines().size(), 1u);
    // Finding the text at position 0 makes this a test of the beginning only; what follows the
    // prefix is left open.
    EXPECT_EQ(capture.lines()[0].rfind("Could not delete file -:", 0), 0u) << capture.lines()[0];
}

}  // namespace
}  // namespace tandivo
