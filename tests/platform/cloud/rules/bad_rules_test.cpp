// Rules files the parser must refuse with a clear error rather than crash on or take: nesting deep enough to
// exhaust a stack, keys no stored key can be, and conditions with characters outside the language. Every
// error text is whole UTF-8, whatever the file holds.
#include "platform/cloud/rules/rules.h"

#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace platform::cloud {
namespace {

// Whether text is whole UTF-8: every character complete, none cut.
bool wholeUtf8(const std::string& text) {
    // The loop header has no step: the body moves i on by the length of the character just
    // checked, so i stands on a lead byte at the start of each round. An empty text is whole.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 & 0xE0 is 0xC0, so two bytes. A
        // continuation byte such as 0x82 matches no pattern and gets 0, which the next line
        // refuses; without that, a length of 0 would keep i in place forever.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        // The end is checked before the inner loop reads ahead. For "\xE2\x82" the lead asks for
        // three bytes and the text has two, so the answer is false.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// {"rules": {"a": {"a": ... {".read": true} ...}}} with the key "a" levels times.
nlohmann::json nestedLocations(int levels) {
    // The innermost location comes first and each round wraps it once more, so building needs no
    // recursion however many levels are asked for. With levels 2 the result is {"rules": {"a":
    // {"a": {".read": true}}}}.
    nlohmann::json tree = {{".read", true}};
    // The tree is moved into its new parent; copying it would walk all the levels built so far in
    // each round.
    for (int i = 0; i < levels; ++i) tree = nlohmann::json{{"a", std::move(tree)}};
    return {{"rules", std::move(tree)}};
}

// The rules with one condition at "a".
nlohmann::json readIf(const std::string& condition) { return {{"rules", {{"a", {{".read", condition}}}}}}; }

std::string repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

TEST(BadRulesTest, EachBadFileIsRefusedWithAWholeClearError) {
    // Every condition built by readIf stands at "a" under ".read", hence the fixed location in
    // this text.
    const std::string deep = "Invalid rules at /a/.read: the condition is nested more than 64 levels deep";
    const std::string notAKey = "is not a key: a key holds none of . # $ [ ] / or control characters";
    struct Case {
        const char* what;
        nlohmann::json rules;
        // Compared for equality, so that a change of wording, location or quoting in the parser
        // has to be made here as well.
        std::string error;  // the whole description
    };
    // Most limits are tested far beyond and just one step beyond. Locations fail from 65, and even
    // 10,000 of them are reported with 65 times "/a", the first location too deep. Parentheses and
    // negations fail from 64, since the operand inside is a level too. A chain fails from 65
    // terms: one "true" and 64 times " || true". Characters outside the language are quoted whole,
    // or as a hexadecimal byte when they are incomplete.
    const Case cases[] = {
        {"10,000 nested locations", nestedLocations(10'000),
         "Invalid rules at " + repeated("/a", 65) + ": nested more than 64 levels deep"},
        {"65 nested locations", nestedLocations(65), "Invalid rules at " + repeated("/a", 65) + ": nested more than 64 levels deep"},
        {"10,000 nested parentheses", readIf(repeated("(", 10'000) + "true" + repeated(")", 10'000)), deep},
        {"64 nested parentheses", readIf(repeated("(", 64) + "true" + repeated(")", 64)), deep},
        {"10,000 negations", readIf(repeated("!", 10'000) + "true"), deep},
        {"64 negations", readIf(repeated("!", 64) + "true"), deep},
        {"10,000 nested lists", readIf("newData.hasChildren(" + repeated("[", 10'000) + repeated("]", 10'000) + ")"), deep},
        {"10,000 terms of one chain", readIf("true" + repeated(" || true", 9'999)), deep},
        {"65 terms of one chain", readIf("true" + repeated(" || true", 64)), deep},
        {"10,000 members in a row", readIf("auth" + repeated(".uid", 10'000)), deep},
        {"10,000 nested calls", readIf(repeated("data.child(", 10'000) + "'x'" + repeated(")", 10'000) + ".exists()"), deep},
        {"a two-byte character", readIf("auth.uid == é"), "Invalid rules at /a/.read: unexpected character 'é'"},
        {"a three-byte character", readIf("auth.uid € 'x'"), "Invalid rules at /a/.read: unexpected character '€'"},
        {"a four-byte character", readIf("😀"), "Invalid rules at /a/.read: unexpected character '😀'"},
        {"a byte that starts no character", readIf("auth.uid \xC3"), "Invalid rules at /a/.read: unexpected character byte 0xC3"},
        {"a character cut at the end", readIf("auth \xE2\x82"), "Invalid rules at /a/.read: unexpected character byte 0xE2"},
        {"a key with a slash", {{"rules", {{"a/b", {{".read", true}}}}}}, "Invalid rules at /: \"a/b\" " + notAKey},
        {"an empty key", {{"rules", {{"", {{".read", true}}}}}}, "Invalid rules at /: \"\" is not a key: a key is never empty"},
        {"a wildcard without a name", {{"rules", {{"$", {{".read", true}}}}}}, "Invalid rules at /: \"$\" is not a key: a key is never empty"},
        {"a wildcard with another $", {{"rules", {{"$a$b", {}}}}}, "Invalid rules at /: \"$a$b\" " + notAKey},
        {"a deeper key with brackets", {{"rules", {{"users", {{"x[0]", {}}}}}}}, "Invalid rules at /users: \"x[0]\" " + notAKey},
        {"a key with a dot", {{"rules", {{"a.b", {}}}}}, "Invalid rules at /: \"a.b\" " + notAKey},
        {"a key with a hash", {{"rules", {{"a#b", {}}}}}, "Invalid rules at /: \"a#b\" " + notAKey},
        {"a key with a control character", {{"rules", {{"a\x01z", {}}}}}, "Invalid rules at /: \"a\\u0001z\" " + notAKey},
    };
    for (const Case& c : cases) {
        const auto rules = RuleSet::parse(c.rules);
        // The error is read only after a refusal. A file that was taken is recorded as a failure
        // and skipped, so the remaining cases still run.
        if (rules.ok()) {
            ADD_FAILURE() << c.what << " was taken";
            continue;
        }
        EXPECT_EQ(rules.error->description, c.error) << c.what;
        EXPECT_TRUE(wholeUtf8(rules.error->description)) << c.what;
    }
}

TEST(BadRulesTest, TheDeepestAllowedNestingAndNonAsciiKeysAreTaken) {
    struct Case {
        const char* what;
        nlohmann::json rules;
    };
    // The counterpart of the refusals above, each nesting one step shallower: 64 locations, 63
    // parentheses or negations around an operand, 64 terms. Moving a limit means changing both
    // tests.
    const Case cases[] = {
        {"64 nested locations", nestedLocations(64)},
        {"63 nested parentheses", readIf(repeated("(", 63) + "true" + repeated(")", 63))},
        {"63 negations", readIf(repeated("!", 63) + "true")},
        {"64 terms of one chain", readIf("true" + repeated(" || true", 63))},
        {"a key of non-ASCII letters", {{"rules", {{"città", {{".read", true}}}}}}},
        {"a wildcard", {{"rules", {{"$uid", {{".read", true}}}}}}},
    };
    for (const Case& c : cases) {
        const auto rules = RuleSet::parse(c.rules);
        // The streamed message is evaluated only when the expectation fails, so the error is not
        // touched for rules that were taken.
        EXPECT_TRUE(rules.ok()) << c.what << ": " << rules.error->description;
    }
    // The deepest location still answers.
    const auto deepest = RuleSet::parse(nestedLocations(64));
    ASSERT_TRUE(deepest.ok());
    RuleRequest request;
    // One "a" for each of the 64 nested locations, so the path ends exactly where the ".read"
    // stands.
    request.path = std::vector<std::string>(64, "a");
    EXPECT_TRUE(deepest.value->allows(RuleAccess::Read, request));
    // With 63 keys the path ends one location above the rule, and a grant does not reach upwards.
    request.path.pop_back();
    EXPECT_FALSE(deepest.value->allows(RuleAccess::Read, request));
}

TEST(BadRulesTest, AKeyNoStoredKeyCanBeIsRefusedInAFileOfSeveralWithTheFilesName) {
    // The first file is valid, so the refusal has to come from the second, and the prefix of the
    // error must name that one.
    const auto refused = RuleSet::parse(std::vector<RuleFile>{{"users.json", {{"rules", {{"users", {{".read", true}}}}}}},
                                                              {"posts.json", {{"rules", {{"posts/all", {{".read", true}}}}}}}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error->description,
              "Rule file posts.json: Invalid rules at /: \"posts/all\" is not a key: a key holds none of . # $ [ ] / or "
              "control characters");
}

}  // namespace
}  // namespace platform::cloud
