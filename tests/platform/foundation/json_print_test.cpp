#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/json.h"

namespace {

// A failed comparison names each JSON value by its whole text, keys included, on one line.
TEST(JsonPrint, AFailedComparisonShowsEachValueAsItsText) {
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(nlohmann::json({{"name", "Anna"}, {"ids", {1, 2}}}), nlohmann::json::object()),
                            R"(Which is: {"ids":[1,2],"name":"Anna"})");
}

// Text that is not UTF-8 shows with a replacement character instead of ending the program mid-report.
TEST(JsonPrint, TextThatIsNotUtf8ShowsReplaced) {
    struct Case {
        const char* what;
        nlohmann::json value;
        std::string shown;
    };
    const Case cases[] = {
        {"a lone continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"a cut two-byte letter in an object", {{"k", "\xC3"}}, "{\"k\":\"\xEF\xBF\xBD\"}"},
        {"UTF-8 as is", "caff\xC3\xA8", "\"caff\xC3\xA8\""},
    };
    for (const auto& c : cases) EXPECT_EQ(testing::PrintToString(c.value), c.shown) << c.what;
}

}  // namespace
