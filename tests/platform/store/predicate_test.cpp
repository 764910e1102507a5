/*
 * Checks which rows a predicate selects, against a fixed set of messages with awkward bodies:
 * quotes, wildcard characters, accents and a missing value. Tables of cases go through idsWhere,
 * which compares sets of messageIds, so order plays no part. Further tests cover case folding,
 * predicates that must be refused, and a large number of differently shaped queries.
 */
#include <gtest/gtest.h>

#include "platform/store/text_folding.h"
#include "tests/platform/store/store_fixture.h"

namespace platform::store::test {
namespace {

using P = Predicate;
using Ids = std::set<std::string>;

// Fills the store before each test. The rows are never saved, so every predicate here is evaluated
// over pending inserts.
class PredicateTest : public StoreTest {
protected:
    void SetUp() override {
        open();
        // messageId -> body; "none" has no body, every row has a timestamp but "none".
        const std::pair<const char*, const char*> bodies[] = {
            {"inject", "' OR 1=1 --"}, {"percent", "100%"},       {"under", "a_b"},
            {"quote", "it's"},         {"dquote", "say \"hi\""},  {"plain", "axb"},
            {"accent", "élodie"},      {"upper", "ELOISE"},       {"ascii", "Elodie"},
            {"sharp", "Straße"},       {"capital", "STRASSE"},
        };
        // Timestamps follow the list: inject is 1, percent 2, and so on to sharp with 10 and
        // capital with 11. The comparison cases depend on this order, so a new row belongs at the
        // end and changes their expected sets.
        int64_t time = 1;
        for (const auto& [id, body] : bodies) {
            Object object = insert(id, "ana", time++);
            ASSERT_FALSE(object.set("body", body));
        }
        // The only row owned by bob, with neither body nor timestamp. It shows how each operator
        // treats null.
        insert("none", "bob");
    }
};

TEST_F(PredicateTest, PredicatesMatchValuesOnlyLiterally) {
    struct Case {
        const char* name;
        P predicate;
        Ids expected;
    };
    // Null follows plain two-way logic in these cases. The row none has no timestamp, so greater
    // than 1 is false for it and the negation is true; SQL's own three-valued logic would leave it
    // out. In the same way a null body is not equal to "axb", and a null in a list matches rows
    // without a value.
    const Case cases[] = {
        {"equal hostile text", P::equal("body", "' OR 1=1 --"), {"inject"}},
        {"equal percent is no wildcard", P::equal("body", "%"), {}},
        {"equal underscore is no wildcard", P::equal("body", "a_b"), {"under"}},
        {"equal single quote", P::equal("body", "it's"), {"quote"}},
        {"equal double quotes", P::equal("body", "say \"hi\""), {"dquote"}},
        {"begins with percent", P::beginsWith("body", "%"), {}},
        {"begins with underscore pattern", P::beginsWith("body", "a_"), {"under"}},
        {"begins with quote", P::beginsWith("body", "'"), {"inject"}},
        {"begins with is case-sensitive", P::beginsWith("body", "elo"), {}},
        {"contains percent", P::containsCaseInsensitive("body", "%"), {"percent"}},
        {"contains underscore", P::containsCaseInsensitive("body", "_"), {"under"}},
        {"contains hostile", P::containsCaseInsensitive("body", "1=1 --"), {"inject"}},
        {"contains empty text", P::containsCaseInsensitive("messageId", ""),
         {"inject", "percent", "under", "quote", "dquote", "plain", "accent", "upper", "ascii", "sharp", "capital",
          "none"}},
        {"hostile text as an owner", P::equal("ownerId", "ana' OR '1'='1"), {}},
        {"in", P::in("messageId", {"plain", "quote", "absent"}), {"plain", "quote"}},
        {"in empty list", P::in("messageId", {}), {}},
        {"in with null", P::in("body", {"axb", Value{}}), {"plain", "none"}},
        {"less", P::less("timestamp", int64_t{3}), {"inject", "percent"}},
        {"less or equal", P::lessOrEqual("timestamp", int64_t{2}), {"inject", "percent"}},
        {"greater", P::greater("timestamp", int64_t{10}), {"capital"}},
        {"greater or equal", P::greaterOrEqual("timestamp", int64_t{10}), {"sharp", "capital"}},
        {"equal null", P::equal("body", Value{}), {"none"}},
        {"not equal keeps rows without a value", P::notEqual("body", "axb") && P::notEqual("ownerId", "ana"), {"none"}},
        {"not equal null", P::notEqual("timestamp", Value{}) && P::less("timestamp", int64_t{2}), {"inject"}},
        {"and", P::equal("ownerId", "ana") && P::greater("timestamp", int64_t{9}), {"sharp", "capital"}},
        {"or", P::equal("messageId", "plain") || P::equal("messageId", "quote"), {"plain", "quote"}},
        {"not of a comparison includes null rows", !P::greater("timestamp", int64_t{1}), {"inject", "none"}},
        {"not of a conjunction", !(P::equal("ownerId", "ana") && P::less("timestamp", int64_t{11})),
         {"capital", "none"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsWhere(c.predicate), c.expected) << c.name;
}

TEST_F(PredicateTest, CaseInsensitiveContainsKeepsAccents) {
    struct Case {
        const char* text;
        Ids expected;
    };
    // Folding joins upper and lower case but not accented and plain letters: "elo" finds ELOISE
    // and Elodie but not élodie, while "odie" finds both élodie and Elodie because it starts after
    // the accent.
    const Case cases[] = {
        {"elo", {"upper", "ascii"}},
        {"ÉLO", {"accent"}},
        {"élo", {"accent"}},
        {"ELO", {"upper", "ascii"}},
        {"odie", {"accent", "ascii"}},
        {"strasse", {"sharp", "capital"}},  // full folding: ß is ss
        {"straße", {"sharp", "capital"}},
    };
    for (const Case& c : cases) EXPECT_EQ(idsWhere(P::containsCaseInsensitive("body", c.text)), c.expected) << c.text;
    EXPECT_EQ(foldCase("ÉLODIE"), "élodie");
    // The byte FF cannot occur in UTF-8. It becomes the replacement character U+FFFD, which is the
    // three bytes EF BF BD.
    EXPECT_EQ(foldCase(std::string("bad\xff")), "bad\xEF\xBF\xBD") << "invalid UTF-8 is replaced, not dropped";
}

TEST_F(PredicateTest, PredicatesThatCannotBeEvaluatedAreRefused) {
    // Covers undeclared attributes, values of the wrong type, text matching on attributes that are
    // not text, and ordering against null. The last two hide the bad part inside a conjunction and
    // a negation, so the check must reach nested predicates.
    const P refused[] = {
        P::equal("nope", "x"),
        P::equal("timestamp", "5"),
        P::less("body", int64_t{5}),
        P::containsCaseInsensitive("timestamp", "5"),
        P::beginsWith("payload", "x"),
        P::greater("timestamp", Value{}),
        P::equal("messageId", "m") && P::in("flag", {std::string("true")}),
        !P::equal("x\" OR 1=1 --", "x"),
    };
    for (const P& predicate : refused) {
        auto objects = context().fetch(FetchRequest{kMessage, predicate});
        ASSERT_FALSE(objects.ok());
        EXPECT_EQ(objects.error->code, int64_t(StoreErrorCode::Predicate)) << objects.error->text();
        // count has to refuse the same predicates as fetch, not answer 0.
        EXPECT_FALSE(context().count(kMessage, predicate).ok());
    }
}

TEST_F(PredicateTest, ManyQueryShapesStayCorrectPastTheStatementCache) {
    // Each list length is its own SQL text: far more shapes than the cache keeps.
    for (int length = 1; length <= 300; ++length) {
        std::vector<Value> values{Value(std::string("plain"))};
        // Pads the list to the wanted length: for 3 it is plain, absent, absent. One row matches
        // whatever the length, so a statement mixed up with another shape would show as a wrong
        // count.
        values.resize(static_cast<size_t>(length), Value(std::string("absent")));
        auto count = context().count(kMessage, P::in("messageId", values));
        ASSERT_TRUE(count.ok());
        ASSERT_EQ(*count.value, 1) << length;
    }
    // A simple query after all the others must still get its own answer.
    EXPECT_EQ(idsWhere(P::equal("messageId", "quote")), Ids{"quote"});
}

}  // namespace
}  // namespace platform::store::test
