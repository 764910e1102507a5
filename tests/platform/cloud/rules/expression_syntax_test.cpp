/*
 * Checks that a rule condition can be turned into a JSON syntax tree and back into text. The first
 * test parses each condition, spells the tree, and parses that spelling again to compare both
 * trees. The second edits literals inside a tree and checks the text that results, for the whole
 * tree and for a branch of it.
 */
#include "platform/cloud/rules/detail/expression.h"
#include "tests/support/json.h"

#include <gtest/gtest.h>

namespace platform::cloud {
namespace {

// A text that does not parse is recorded as a failure here and yields a null tree, so the caller
// goes on instead of reading an empty result.
nlohmann::json syntaxOf(const std::string& text) {
    std::string error;
    const auto syntax = RuleExpression::syntax(text, error);
    EXPECT_TRUE(syntax) << text << ": " << error;
    return syntax.value_or(nullptr);
}

// Tools rewrite a condition through its tree and spell it back; a spelling that parses to another tree would
// make them test a condition nobody wrote.
TEST(RuleExpressionSyntaxTest, SpellsEachTreeBackAsTheConditionItParsedFrom) {
    // The two columns differ where the writing holds more than the tree: && binds tighter than ||,
    // so its parentheses go, while now - (1 - 2) keeps them because subtraction groups from the
    // left. data['a'] comes back as data.child('a').
    const struct {
        const char* written;
        const char* spelled;
    } cases[] = {
        {"auth != null && auth.uid == $uid", "auth != null && auth.uid == $uid"},
        {"(auth == null || now > 0) && true", "(auth == null || now > 0) && true"},
        {"auth == null || (now > 0 && true)", "auth == null || now > 0 && true"},
        {"now - (1 - 2) == 3", "now - (1 - 2) == 3"},
        {"(now - 1) - 2 == 3", "now - 1 - 2 == 3"},
        {"!(data.exists() && newData.exists())", "!(data.exists() && newData.exists())"},
        {"!!data.exists()", "!!data.exists()"},
        {"-now < -(1 + 2)", "-now < -(1 + 2)"},
        {"data['a'].child('b/c').val() == 'it\\'s a \\\\ path'", "data.child('a').child('b/c').val() == 'it\\'s a \\\\ path'"},
        {"newData.hasChildren(['text', 'timestamp']) == false", "newData.hasChildren(['text', 'timestamp']) == false"},
        {"newData.val().length <= 10485760 && (newData.val() + 'x').length > 1.5",
         "newData.val().length <= 10485760 && (newData.val() + 'x').length > 1.5"},
        {"(1 == 1) == (2 != 3)", "1 == 1 == (2 != 3)"},
        {"root.child('n/' + (data.val() + ' ' + $uid).sha256()).val() == auth.uid",
         "root.child('n/' + (data.val() + ' ' + $uid).sha256()).val() == auth.uid"},
        {"!newData.val().matches(/^a\\/b[\\x00-\\x1F]|c$/)", "!newData.val().matches(/^a\\/b[\\x00-\\x1F]|c$/)"},
    };
    for (const auto& each : cases) {
        std::string error;
        const auto syntax = RuleExpression::syntax(each.written, error);
        // Fatal, because the tree is dereferenced right below.
        ASSERT_TRUE(syntax) << each.written << ": " << error;
        const std::string spelled = RuleExpression::text(*syntax);
        EXPECT_EQ(spelled, each.spelled);
        // Comparing trees instead of texts proves that dropped parentheses changed nothing in the
        // meaning.
        EXPECT_EQ(syntaxOf(spelled), *syntax) << each.written;
    }
}

TEST(RuleExpressionSyntaxTest, ARewrittenTreeSpellsWhatItNowSays) {
    nlohmann::json syntax = syntaxOf("newData.isString() && newData.val().length <= 256");
    EXPECT_EQ(syntax["binary"], "&&");
    // The root is the &&, its right side is the <= comparison, and the right side of that is the
    // bound.
    EXPECT_EQ(syntax["right"]["right"], nlohmann::json({{"literal", 256}}));
    syntax["right"]["right"]["literal"] = 257;
    EXPECT_EQ(RuleExpression::text(syntax), "newData.isString() && newData.val().length <= 257");
    EXPECT_EQ(RuleExpression::text(syntax["right"]), "newData.val().length <= 257");
    syntax["right"]["right"]["literal"] = -1;
    EXPECT_EQ(RuleExpression::text(syntax["right"]), "newData.val().length <= -1");
    // The operand binds weaker than "!", so the spelling has to add parentheses that no node of
    // the tree records.
    EXPECT_EQ(RuleExpression::text({{"unary", "!"}, {"operand", syntax}}), "!(newData.isString() && newData.val().length <= -1)");
}

}  // namespace
}  // namespace platform::cloud
