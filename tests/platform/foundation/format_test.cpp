/*
 * Runs platform::format over a table of format strings and argument lists and compares the whole
 * result, so a placeholder that does not fit its argument is expected as bracketed text in the
 * output, with the rest still formatted.
 */
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "platform/foundation/format.h"

using platform::FormatArg;

namespace {

TEST(Format, PlaceholdersTable) {
    struct Case {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* expected;
    };
    // The variable's type makes this a null C string rather than a bare nullptr.
    const char* nothing = nullptr;
    // An unsupported placeholder still uses up its argument: after %s has taken "a", %@ prints
    // "b". An integer is accepted for %.1f, but %d refuses 1.5 rather than drop its fraction. The
    // tie 2.5 goes to the even 2.
    const Case cases[] = {
        {"plain text", {}, "plain text"},
        {"%@ ha scritto %d messaggi", {"Anna", 3}, "Anna ha scritto 3 messaggi"},
        {"%ld_%@", {int64_t{1765584000000}, std::string("m1")}, "1765584000000_m1"},
        {"%i %d", {-7, short{-1}}, "-7 -1"},
        {"%lu", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
        {"%ld", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"%lu", {-5}, "-5"},  // the true value, never wrapped
        {"%d%% off", {50}, "50% off"},
        {"%%d", {7}, "%d"},
        {"%f", {1.5}, "1.500000"},
        {"%.2f MB", {3.14159}, "3.14 MB"},
        {"%.0f", {2.5}, "2"},
        {"%.1f", {3}, "3.0"},
        {"%@ / %@", {42, 0.25}, "42 / 0.25"},
        {"%@", {nothing}, "(null)"},
        {"città %@", {std::string_view("Zürich")}, "città Zürich"},
        {"%@ and %@", {"a"}, "a and <missing %@>"},
        {"%d", {"12"}, "<text for %d>"},
        {"%d", {1.5}, "<real for %d>"},
        {"%.2f", {"x"}, "<text for %.2f>"},
        {"%s then %@", {"a", "b"}, "<unsupported %s> then b"},
        {"%02d:%02d", {1, 2}, "<unsupported %02d>:<unsupported %02d>"},
        {"%n%x", {1, 2}, "<unsupported %n><unsupported %x>"},
        {"%.999f", {1.0}, "<unsupported %.999f>"},
        {"100%", {}, "100<unsupported %>"},
        {"%é", {1}, "<unsupported %>é"},
        {"%@", {"a", "ignored"}, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::format(c.fmt, c.args), c.expected) << '"' << c.fmt << '"';
    }
}

}  // namespace
