/*
 * Checks that the bounded JSON parser reads a value only while its arrays and objects stay within
 * a nesting limit, and answers a discarded value for deeper or malformed text. The helpers build
 * deep and wide inputs, and an accepted result is compared with what the unbounded nlohmann parser
 * makes of the same text.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/bounded_json.h"
#include "tests/support/json.h"

namespace {

// inner inside depth arrays.
std::string nested(int depth, const std::string& inner = "1") {
    // A depth of 2 around 1 gives [[1]]; a depth of 0 gives inner alone.
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// Each copy keeps its trailing comma, so a caller building an array must add a last element
// itself.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Only arrays and objects count as nesting: a bracket inside a text is a letter, whatever escapes it, and
// a value at the bound is read whole.
TEST(BoundedJson, ReadsAValueNestedUpToTheBoundAndRefusesOneNestedDeeper) {
    struct Case {
        const char* what;
        std::string text;
        int maxDepth;
        bool read;
    };
    // Every text here is valid JSON, so a refusal can only come from depth. In {"a":[{"b":[1]}]}
    // the object, array, object and array make 4, read at a bound of 4 and refused at 3. After the
    // escaped backslash the quote really closes the text, so the object and two arrays make 3,
    // past 2. The side-by-side case never goes deeper than 2, though it opens 261 brackets.
    const Case cases[] = {
        {"a number, nested nowhere", "7", 0, true},
        {"an array at a bound of none", "[7]", 0, false},
        {"128 arrays, the default bound", nested(128), 128, true},
        {"129 arrays", nested(129), 128, false},
        {"objects and arrays counted alike", R"({"a":[{"b":[1]}]})", 4, true},
        {"objects and arrays, one past", R"({"a":[{"b":[1]}]})", 3, false},
        {"brackets inside a text", R"({"a":"[[[[{{{{"})", 1, true},
        {"brackets after an escaped quote, still inside the text", R"({"a":"\"[[[["})", 1, true},
        {"brackets after an escaped backslash, outside the text", R"({"a":"\\",  "b":[[1]]})", 2, false},
        {"a text that closes more than it opens", R"(["]]]]", [1]])", 2, true},
        {"an array inside 100,000 arrays", nested(100000), 128, false},
        {"a shallow value after one nested too deep", "[" + nested(129) + ",[1]]", 128, false},
        {"130 closed arrays and 130 closed objects side by side", "[" + repeated("[],{},", 130) + "1]", 128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = platform::parseBoundedJson(c.text, c.maxDepth);
        EXPECT_EQ(!read.is_discarded(), c.read);
        if (c.read) {
            EXPECT_EQ(read, nlohmann::json::parse(c.text));
        }
    }
}

TEST(BoundedJson, TextThatIsNoJsonIsRefused) {
    for (const std::string text : {"", "{", "[1,]", "{\"a\":1}x", "]["}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(platform::parseBoundedJson(text).is_discarded());
    }
    // The overload taking bytes must give the same value as parsing the text.
    EXPECT_EQ(platform::parseBoundedJson(platform::bytesOf(R"({"a":[1,2]})")), nlohmann::json::parse(R"({"a":[1,2]})"));
}

}  // namespace
