#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/utf8.h"

namespace platform {
namespace {

TEST(Utf8Test, AcceptsShortestFormsAndRefusesEverythingElse) {
    struct Case {
        std::string text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9t\xC3\xA9", true},                  // two-byte forms
        {"\xE2\x82\xAC", true},                       // three bytes (euro sign)
        {"\xF0\x9F\x98\x80", true},                   // four bytes (emoji)
        {"\xF4\x8F\xBF\xBF", true},                   // U+10FFFF, the last point
        {std::string("a\0b", 3), true},               // NUL is a character like any other
        {"\xC3", false},                              // lead byte at the end
        {"\xE2\x82", false},                          // cut short
        {"\x80", false},                              // continuation with no lead
        {"\xC3\x28", false},                          // lead followed by no continuation
        {"\xC0\xAF", false},                          // overlong "/"
        {"\xE0\x80\xAF", false},                      // overlong "/" in three bytes
        {"\xED\xA0\x80", false},                      // a surrogate half
        {"\xF4\x90\x80\x80", false},                  // above U+10FFFF
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isUtf8(c.text), c.valid) << ::testing::PrintToString(c.text);
    }
}

// A view that ends inside a character is cut short, whatever bytes follow it in memory.
TEST(Utf8Test, AViewEndingInsideACharacterIsRefused) {
    const std::string whole = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // two, three and four bytes
    for (const size_t length : {1, 3, 4, 6, 7, 8}) {
        EXPECT_FALSE(isUtf8(std::string_view(whole).substr(0, length))) << length;
    }
    EXPECT_TRUE(isUtf8(std::string_view(whole).substr(0, 5)));
}

}  // namespace
}  // namespace platform
