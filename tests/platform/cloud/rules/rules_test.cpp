/*
 * Tests rule sets from parsing to the decision on a request. Most tests parse a small rules text,
 * build a request from a path, a user and, where conditions look at data, the stored tree and the
 * tree after the write, and then ask whether the access is allowed. Both trees are served from
 * memory by one small data source, which the request only points to, so it has to outlive the
 * call. Other tests check that faulty rules are refused at load with a message naming the place,
 * and how several rule files combine into one set.
 */
#include "platform/cloud/rules/rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace platform::cloud {
namespace {

// Stored data held as one JSON document, as a service would answer rule reads.
class JsonRuleData : public RuleData {
public:
    // The document is taken by value and kept, so later changes to the caller's tree do not reach
    // the rules.
    explicit JsonRuleData(nlohmann::json root) : root_(std::move(root)) {}
    // Existence is derived from the value, so a key that holds null counts as absent, just like a
    // missing key.
    bool exists(const std::vector<std::string>& path) const override { return !value(path).is_null(); }
    // Walks down one key at a time and copies only the node it ends on. An empty path returns the
    // whole document; a path that goes on below a text or number returns null.
    nlohmann::json value(const std::vector<std::string>& path) const override {
        const nlohmann::json* node = &root_;
        for (const auto& key : path) {
            // Both checks have to come before the step down: contains() guards the const
            // operator[], which must not be used with a key that is missing.
            if (!node->is_object() || !node->contains(key)) return nullptr;
            node = &(*node)[key];
        }
        return *node;
    }

private:
    nlohmann::json root_;
};

// A parse error is recorded without stopping the test, and an empty rule set is returned. That one
// allows everything, so after such a failure the later expectations about access mean nothing.
RuleSet parsed(const char* text) {
    auto rules = RuleSet::parse(std::string_view(text));
    EXPECT_TRUE(rules.ok()) << (rules.error ? rules.error->text() : "");
    return rules.value.value_or(RuleSet());
}

TEST(RulesTest, WithoutRulesEverythingIsAllowed) {
    // A default rule set is different from a parsed one that holds no matching rule: this one
    // grants any path, while parsed rules refuse paths they do not mention.
    RuleSet rules;
    EXPECT_TRUE(rules.allowsEverything());
    EXPECT_TRUE(rules.allows(RuleAccess::Write, {{"anything", "at", "all"}, std::nullopt}));
}

TEST(RulesTest, GrantsCascadeDownAndWildcardsBindTheKey) {
    // The rules grant on three levels, so the cases can tell a grant from above, which reaches
    // down, from one below, which does not reach up.
    const RuleSet rules = parsed(R"js({"rules": {
        "public": {".read": true},
        "users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid",
                           "inbox": {".write": "auth != null"}}}}})js");
    struct Case {
        const char* what;
        RuleAccess access;
        std::vector<std::string> path;
        std::optional<std::string> uid;
        bool allowed;
    };
    // For "bob" as the key, $uid is "bob": alice may read there because any signed-in user may,
    // but auth.uid == $uid fails for her write. Below inbox the deeper rule grants her write to m1
    // although the one above it refused.
    const Case cases[] = {
        {"public data, signed out", RuleAccess::Read, {"public", "news", "1"}, std::nullopt, true},
        {"the root itself is granted by nothing", RuleAccess::Read, {}, "alice", false},
        {"a parent is not granted by a child's rule", RuleAccess::Read, {"users"}, "alice", false},
        {"any signed-in user reads a profile", RuleAccess::Read, {"users", "bob", "name"}, "alice", true},
        {"signed out reads nothing under users", RuleAccess::Read, {"users", "bob"}, std::nullopt, false},
        {"the owner writes below her node", RuleAccess::Write, {"users", "alice", "name"}, "alice", true},
        {"another user may not", RuleAccess::Write, {"users", "bob", "name"}, "alice", false},
        {"a deeper grant opens only its own branch", RuleAccess::Write, {"users", "bob", "inbox", "m1"}, "alice", true},
        {"unmatched paths are refused", RuleAccess::Read, {"secret"}, "alice", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules.allows(c.access, {c.path, c.uid}), c.allowed) << c.what;
    }
}

TEST(RulesTest, ConditionsSeeExistingAndNewData) {
    // The literal needs its own delimiter because a condition ending in exists()" contains the
    // characters that would close a plain raw string.
    const RuleSet rules = parsed(R"js({"rules": {
        "admins": {".read": "auth != null"},
        "posts": {"$pid": {
            ".write": "(!data.exists() && newData.child('owner').val() == auth.uid) || root.child('admins/' + auth.uid).exists()"}},
        "counters": {"$c": {".write": "newData.isNumber() && newData.val() >= data.val()"}}}})js");
    // Holds the same content as base below. The stored side stays fixed through all cases while
    // each case brings its own tree after the write.
    const JsonRuleData stored(nlohmann::json{{"admins", {{"root1", true}}},
                                             {"posts", {{"p1", {{"owner", "bob"}}}}},
                                             {"counters", {{"likes", 5}}}});
    struct Case {
        const char* what;
        std::vector<std::string> path;
        std::string uid;
        nlohmann::json after;  // the whole tree after the write
        bool allowed;
    };
    const nlohmann::json base = nlohmann::json::parse(R"js({"admins": {"root1": true}, "posts": {"p1": {"owner": "bob"}}, "counters": {"likes": 5}})js");
    // Copies base and sets one value in the copy, so the result differs from the stored data only
    // at the pointer. Missing keys on the way, such as p2, are created by the assignment.
    auto with = [&](const char* pointer, nlohmann::json value) {
        nlohmann::json after = base;
        after[nlohmann::json::json_pointer(pointer)] = std::move(value);
        return after;
    };
    // Bob's overwrite of p1 fails on both sides of the ||: the post exists already, and there is
    // no admins/bob. For root1 the second side holds, so the owner in the new data does not
    // matter. The counter is stored as 5, hence 6 is granted and 4 is not.
    const Case cases[] = {
        {"creating a post of one's own", {"posts", "p2"}, "alice", with("/posts/p2", {{"owner", "alice"}}), true},
        {"creating a post for someone else", {"posts", "p2"}, "alice", with("/posts/p2", {{"owner", "bob"}}), false},
        {"overwriting an existing post", {"posts", "p1"}, "bob", with("/posts/p1", {{"owner", "bob"}}), false},
        {"an administrator may overwrite", {"posts", "p1"}, "root1", with("/posts/p1", {{"owner", "x"}}), true},
        {"a counter may grow", {"counters", "likes"}, "alice", with("/counters/likes", 6), true},
        {"a counter may not shrink", {"counters", "likes"}, "alice", with("/counters/likes", 4), false},
        {"a counter must stay a number (the type error is false)", {"counters", "likes"}, "alice",
         with("/counters/likes", "many"), false},
    };
    for (const auto& c : cases) {
        // The request holds only a pointer to this object, so it is a named local that lives until
        // the decision is made.
        const JsonRuleData after(c.after);
        EXPECT_EQ(rules.allows(RuleAccess::Write, {c.path, c.uid, &stored, &after}), c.allowed) << c.what;
    }
}

TEST(RulesTest, StorageUsesPathsAndUsersWithoutData) {
    // The rules stand at $owner, one level above the file itself. The grant reaches the file by
    // cascading, with $owner bound to the third key of its path.
    const RuleSet rules = parsed(R"js({"rules": {"test_marsek": {"image": {"$owner": {
        ".read": "auth != null", ".write": "auth.uid == $owner && !data.exists()"}}}}})js");
    // Neither the leading slash nor the double one yields an empty key: four keys remain.
    const auto path = RuleSet::splitPath("/test_marsek/image/alice//photo_1.jpg");
    EXPECT_EQ(path, (std::vector<std::string>{"test_marsek", "image", "alice", "photo_1.jpg"}));
    // The request carries no data at all. The condition !data.exists() holds then, so data without
    // a source reads as absent.
    EXPECT_TRUE(rules.allows(RuleAccess::Write, {path, "alice"}));
    EXPECT_FALSE(rules.allows(RuleAccess::Write, {path, "bob"}));
    EXPECT_TRUE(rules.allows(RuleAccess::Read, {path, "bob"}));
    EXPECT_FALSE(rules.allows(RuleAccess::Read, {path, std::nullopt}));
}

TEST(RulesTest, ExpressionOperatorsAndTextMethods) {
    struct Case {
        const char* condition;
        bool allowed;
    };
    // Every condition is evaluated for the key "mx9" and the user alice, with no stored data, so
    // data.val() is null. $id < 'n' && $id >= 'mx9' holds because texts compare by their
    // characters and the lower bound equals the key. A failure while evaluating makes the
    // condition false, which is why auth.uid > 3 and null + 1 are refusals and not errors of the
    // test.
    const Case cases[] = {
        {"true && !false", true},
        {"1 + 2 == 3 && 3 - 1 === 2", true},
        {"'ab' + 1 == 'ab1'", true},
        {"now > 1000 && now <= 1000000", true},
        {"$id.length == 3 && $id.beginsWith('m') && $id.endsWith('9') && $id.contains('x')", true},
        {"$id < 'n' && $id >= 'mx9'", true},
        {"auth.uid == 'alice' || false", true},
        {"auth.token.email == null", true},  // an account without an address
        {"auth.uid > 3", false},             // a type error is false
        {"data.val() + 1 == 1", false},      // null plus a number fails
        {"data.child('a').parent().exists() == false", true},
        // A text's digest, as a key any text can be looked up by, whatever it holds.
        {"'abc'.sha256() == 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'", true},
        {"('a' + 'bc').sha256() == 'abc'.sha256() && $id.sha256().length == 64", true},
        {"''.sha256() == 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'", true},
        {"auth.uid.sha256() != 'x' && data.val().sha256() != 'x'", false},  // null has no digest
        // A regular expression matches somewhere in a text, over its bytes; anything else fails.
        {"$id.matches(/^m.9$/) && $id.matches(/x/) && !$id.matches(/^x/)", true},
        {"'a/b'.matches(/a\\/b/) && 'a\nb'.matches(/[\\x00-\\x1F]/) && !'ab'.matches(/[\\x00-\\x1F]/)", true},
        {"'caf\u00e9'.matches(/\\xC3\\xA9/)", true},
        {"data.val().matches(/x/)", false},  // null matches nothing
    };
    for (const auto& c : cases) {
        // Building the JSON through the library escapes the quotes, backslashes and line break
        // that some conditions contain; pasted into a text by hand they would break it.
        const std::string text = nlohmann::json{{"rules", {{"$id", {{".read", c.condition}}}}}}.dump();
        const RuleSet rules = parsed(text.c_str());
        RuleRequest request{{"mx9"}, "alice"};
        // A fixed time makes now predictable: 5000 lies between the bounds 1000 and 1000000 of the
        // case that reads it.
        request.nowMs = 5000;
        EXPECT_EQ(rules.allows(RuleAccess::Read, request), c.allowed) << c.condition;
    }
}

// A length belongs to text: a bound on it lets through texts within it and nothing that is no text, whatever
// children an object holds and whatever the bound says.
TEST(RulesTest, OnlyTextHasALength) {
    // Writing is granted to all, so only the validation decides. Its two halves cover every
    // number, 3 included, so it can be false only when reading the length itself fails.
    const RuleSet rules = parsed(R"js({"rules": {"$key": {".write": true,
        ".validate": "newData.val().length <= 3 || newData.val().length > 3"}}})js");
    struct Case {
        const char* what;
        nlohmann::json value;
        bool allowed;
    };
    // The objects carry a "length" child on purpose: reading it as a member would give 1 <= 3 and
    // let the object through. The left half failing must also not leave the right half to decide.
    const Case cases[] = {
        {"a short text", "abc", true},
        {"a long text", "abcdefgh", true},
        {"an empty text", "", true},
        {"an object with a length", {{"length", 1}}, false},
        {"an object whose length is text", {{"length", "1"}}, false},
        {"an object without one", {{"a", 1}}, false},
        {"a number", 2, false},
        {"a truth", true, false},
    };
    for (const Case& c : cases) {
        const JsonRuleData before(nlohmann::json::object());
        // The value under test is the only content of the new tree and sits at "k", which $key
        // matches.
        const JsonRuleData after(nlohmann::json{{"k", c.value}});
        RuleRequest request{{"k"}, "alice", &before, &after};
        EXPECT_EQ(rules.allows(RuleAccess::Write, request), c.allowed) << c.what;
    }
    // Nor have the token's values a length (auth's own is refused when the rules load).
    const RuleSet named = parsed(R"js({"rules": {"$id": {".read": "auth.token.length >= 0"}}})js");
    // Such a condition loads but fails when evaluated, so even a signed-in user is refused, though
    // any real length would be at least 0.
    EXPECT_FALSE(named.allows(RuleAccess::Read, {{"x"}, "alice"}));
}

TEST(RulesTest, BadRuleSetsAreRefusedWithTheirLocation) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Each entry gives a fragment that must occur somewhere in the error, either the location or
    // the reason. Sibling wildcards are refused because both would match any key. In /[/ the
    // second slash ends the expression even inside a bracket, which leaves the pattern "[" and so
    // the error about compiling.
    const Case cases[] = {
        {R"js({"users": {".read": true}})js", "expected {\"rules\""},
        {R"js({"rules": {"a": {".read": "auth =="}}})js", "/a/.read"},
        {R"js({"rules": {"a": {".read": "nobody.uid"}}})js", "unknown name"},
        {R"js({"rules": {"a": {".write": 3}}})js", "condition text or a boolean"},
        {R"js({"rules": {"$a": {}, "$b": {}}})js", "two wildcards"},
        {R"js({"rules": {"a": {".value": "true"}}})js", "unsupported rule"},
        {R"js({"rules": {"a": {".validate": "newData.hasChildren(['a'"}}})js", "missing \"]\""},
        {R"js({"rules": {"a": {".read": "'open"}}})js", "unterminated"},
        {R"js({"rules": {"a": {".read": "(true"}}})js", "missing \")\""},
        {R"js({"rules": {"a": {".read": "'x'.matches(/[/)"}}})js", "does not compile"},
        {R"js({"rules": {"a": {".read": "'x'.matches(/x)"}}})js", "unterminated regular expression"},
        {R"js(not json)js", "not valid JSON"},
    };
    for (const auto& c : cases) {
        auto rules = RuleSet::parse(std::string_view(c.json));
        // Fatal, since the error is read on the next line and a rule set that was taken has none
        // to show.
        ASSERT_FALSE(rules.ok()) << c.json;
        EXPECT_NE(rules.error->description.find(c.mentions), std::string::npos) << rules.error->description;
    }
}

// A condition that cannot mean what the documented language means is refused when the rules load, never read
// another way: each of these once loaded and then granted or refused by a meaning of its own.
TEST(RulesTest, AConditionThatCannotMeanWhatTheLanguageMeansIsRefusedAtLoad) {
    struct Case {
        const char* rule;
        const char* condition;
        const char* mentions;
    };
    // The rule name matters as much as the condition: newData is refused under ".read", while
    // ".write" and ".validate" may use it. A known method with wrong arguments gets the same
    // message as an unknown one, so data.exists('x') reports that a snapshot has no method
    // exists().
    const Case cases[] = {
        // newData is a write's: in a read it quietly meant the stored data.
        {".read", "!newData.exists()", "newData is known to write rules alone"},
        {".read", "auth != null && newData.child('a').val() == 1", "newData is known to write rules alone"},
        // A child is read through its snapshot, never through val().
        {".read", "data.val().x == 1", "a value has no member \"x\""},
        {".validate", "newData.val().name.length > 0", "a value has no member \"name\""},
        {".read", "data.x.exists()", "a snapshot's child is read with .child('x')"},
        // A snapshot compared or combined as a value was simply unequal to anything.
        {".read", "data.child('x') != null", "a snapshot as an operand"},
        {".write", "newData != data", "a snapshot as an operand"},
        {".write", "newData == data", "a snapshot as an operand"},
        {".read", "data.child('n') > 1", "a snapshot as an operand"},
        {".read", "data.child('t') + 'x' == 'ax'", "a snapshot as an operand"},
        {".read", "!data", "a snapshot as the operand of \"!\""},
        {".read", "data", "a snapshot as"},
        {".read", "'x'.contains(data)", "a snapshot as an argument of contains()"},
        {".read", "data.child(data.child('k')).exists()", "a snapshot as an argument of child()"},
        {".read", "data.length > 0", "only a text has a length"},
        // A method its object lacks, or arguments it does not take, failed only when evaluated.
        {".read", "data.child('x').size() == 1", "a snapshot has no method size()"},
        {".read", "data.exists('x')", "a snapshot has no method exists()"},
        {".read", "data.child() .exists()", "a snapshot has no method child()"},
        {".read", "data.hasChildren('a')", "a snapshot has no method hasChildren()"},
        {".read", "auth.uid.trim() == 'a'", "a text has no method trim()"},
        {".read", "'abc'.sha256('x') != ''", "a text has no method sha256()"},
        {".read", "$id.matches('x')", "a text has no method matches()"},
        {".read", "now.contains('1')", "no method contains() on a value that is not a text"},
        {".read", "auth.exists()", "no method exists() on a value that is not a text"},
        // Members of auth are its own; a condition is a true or false.
        {".read", "auth.name == null", "auth has no \"name\""},
        {".read", "auth.length >= 0", "auth has no \"length\""},
        {".read", "'text'", "the condition is not a true or false"},
        {".read", "now", "the condition is not a true or false"},
    };
    for (const Case& c : cases) {
        // The condition sits below a wildcard so that $id is a known name; otherwise the cases
        // that use it would be refused for another reason.
        const std::string text = nlohmann::json{{"rules", {{"$id", {{c.rule, c.condition}}}}}}.dump();
        const auto rules = RuleSet::parse(std::string_view(text));
        ASSERT_FALSE(rules.ok()) << c.condition;
        EXPECT_NE(rules.error->description.find(c.mentions), std::string::npos) << c.condition << ": " << rules.error->description;
        // The location is checked as well as the reason: for a read condition the error has to
        // contain "/$id/.read".
        EXPECT_NE(rules.error->description.find("/$id/" + std::string(c.rule)), std::string::npos) << rules.error->description;
    }
    // What the language means by them loads: newData in a write, a child through child(), a value through val().
    for (const char* condition : {"!newData.exists() || newData.child('a').val() == data.child('a').val()",
                                  "data.child('x').val() != null && data.val() != newData.val()", "data.child('x').val().length > 0",
                                  "auth.token.email_verified == true || auth.uid.sha256().beginsWith('a')"}) {
        // These are placed under ".write", because some of them use newData and would be refused
        // in a read. Only loading is checked here, so no request is made.
        const std::string text = nlohmann::json{{"rules", {{"$id", {{".write", condition}}}}}}.dump();
        EXPECT_TRUE(RuleSet::parse(std::string_view(text)).ok()) << condition;
    }
}

TEST(RulesTest, ChildCountsAndTheVerifiedAddress) {
    // The group has the children a, b and d: a number, an object with one child, and a text. The
    // counts expected below follow from that.
    const JsonRuleData stored(nlohmann::json::parse(R"js({"group": {"a": 1, "b": {"c": true}, "d": "x"}})js"));
    struct Case {
        const char* condition;
        bool allowed;
    };
    // Only an object has children, so the text at d counts 0 and so does a location that is
    // missing. An entry of the list may be a path: 'b/c' is found inside b. An empty list asks for
    // nothing and holds, while a number in the list makes the condition fail.
    const Case cases[] = {
        {"data.numChildren() == 3", true},
        {"data.child('b').numChildren() == 1 && data.child('d').numChildren() == 0", true},
        {"root.child('none').numChildren() == 0 && !root.child('none').hasChildren()", true},
        {"data.hasChildren() && !data.child('a').hasChildren()", true},
        {"data.hasChildren(['a', 'b/c'])", true},
        {"data.hasChildren(['a', 'z'])", false},
        {"data.hasChildren([])", true},
        {"data.hasChildren([1])", false},    // keys are texts
        {"auth.token.email == 'ann@example.com' && auth.token.email.endsWith('@example.com')", true},
        {"auth.token.email == 'bob@example.com'", false},
    };
    for (const auto& c : cases) {
        const std::string text = nlohmann::json{{"rules", {{"group", {{".read", c.condition}}}}}}.dump();
        const RuleSet rules = parsed(text.c_str());
        RuleRequest request{{"group"}, "ann", &stored};
        // This field is what auth.token.email reads. It is set apart from the uid because the
        // other requests in these tests leave it out, and the token's address is then null.
        request.email = "ann@example.com";
        EXPECT_EQ(rules.allows(RuleAccess::Read, request), c.allowed) << c.condition;
    }
    const RuleSet rules = parsed(R"js({"rules": {".read": "auth.token.email == 'ann@example.com'"}})js");
    // The rule stands at the root, hence the empty path. No address is given either, and the
    // comparison fails on the missing user.
    EXPECT_FALSE(rules.allows(RuleAccess::Read, {{}, std::nullopt, &stored})) << "signed out: auth is null";
}

// auth is null when signed out, so that each of its members fails then; signed in it is an object whose
// members read as any object's, whether a condition reads one of them or compares auth whole.
TEST(RulesTest, AuthIsReadWholeOrByMemberSignedInAndOut) {
    // The value at "me" is built to equal auth for a user alice without an address: the uid and an
    // empty token. That is what makes auth == data.val() true when signed in.
    const JsonRuleData stored(nlohmann::json::parse(R"js({"me": {"uid": "alice", "token": {}}})js"));
    struct Case {
        const char* condition;
        bool signedIn;
        bool signedOut;
    };
    // auth.uid == null is false in both columns for different reasons: signed in the uid is a
    // text, signed out reading the member fails. The negated form shows that such a failure is not
    // a plain false: "!" does not turn it into true, so it refuses too when signed out.
    const Case cases[] = {
        {"auth != null", true, false},
        {"auth == null", false, true},
        {"null == auth", false, true},
        {"auth.uid == 'alice'", true, false},
        {"auth.uid == null", false, false},
        {"!(auth.uid == null)", true, false},
        {"auth.token.email == null", true, false},
        {"auth.uid + '/x' == 'alice/x'", true, false},
        {"auth == data.val()", true, false},
        {"auth != data.val()", false, true},
    };
    for (const auto& c : cases) {
        const std::string text = nlohmann::json{{"rules", {{"me", {{".read", c.condition}}}}}}.dump();
        const RuleSet rules = parsed(text.c_str());
        // One rule set serves both requests, which differ only in the user.
        EXPECT_EQ(rules.allows(RuleAccess::Read, {{"me"}, "alice", &stored}), c.signedIn) << c.condition << ", signed in";
        EXPECT_EQ(rules.allows(RuleAccess::Read, {{"me"}, std::nullopt, &stored}), c.signedOut) << c.condition << ", signed out";
    }
}

TEST(RulesTest, ValidateRulesAllHoldForTheDataAWriteLeavesAndGrantNothing) {
    // Each rule plays a part: "name" must be there for the whole profile, "age" compares new with
    // stored data, "tags" validates once per key through the wildcard, and "locked" grants writing
    // to anyone without a validation of its own.
    const RuleSet rules = parsed(R"js({"rules": {"profiles": {"$uid": {
        ".write": "auth.uid == $uid",
        ".validate": "newData.hasChildren(['name'])",
        "name": {".validate": "newData.isString() && newData.val().length > 0"},
        "age": {".validate": "newData.isNumber() && newData.val() >= data.val()"},
        "tags": {"$tag": {".validate": "newData.val() == true && $tag.length <= 5"}},
        "locked": {".write": true}}}}})js");
    // Ann is the only stored profile, with age 30. A write to bob therefore starts from nothing,
    // and his profile would have no name.
    const nlohmann::json base = nlohmann::json::parse(R"js({"profiles": {"ann": {"name": "Ann", "age": 30}}})js");
    const JsonRuleData stored(base);
    struct Case {
        const char* what;
        std::vector<std::string> path;
        std::string uid;
        const char* pointer;     // where the write lands in the tree
        nlohmann::json written;  // null: a removal
        bool allowed;
    };
    // A write has to be granted by some rule on its path, and then every validation on the way
    // down and below must hold for the data left behind. An age of 31 passes 31 >= 30 and 29 does
    // not. The key "verylong" has 8 characters, more than the 5 allowed. Replacing the profile by
    // a name alone drops the age, and a rule for data that is gone is not asked. Bob may write
    // "locked" under ann, who has a name, but not under himself, where the name is missing.
    const Case cases[] = {
        {"a valid profile", {"profiles", "ann"}, "ann", "/profiles/ann", {{"name", "Ann B"}}, true},
        {"a profile without its name (the location's own rule)", {"profiles", "ann"}, "ann", "/profiles/ann", {{"age", 31}}, false},
        {"an empty name (a rule below the location)", {"profiles", "ann"}, "ann", "/profiles/ann", {{"name", ""}}, false},
        {"a grown age (the ancestor's rule holds too)", {"profiles", "ann", "age"}, "ann", "/profiles/ann/age", 31, true},
        {"an age going down", {"profiles", "ann", "age"}, "ann", "/profiles/ann/age", 29, false},
        {"a tag under the wildcard", {"profiles", "ann", "tags"}, "ann", "/profiles/ann/tags", {{"blue", true}}, true},
        {"a false tag", {"profiles", "ann", "tags"}, "ann", "/profiles/ann/tags", {{"blue", true}, {"red", false}}, false},
        {"a tag key too long for its rule", {"profiles", "ann"}, "ann", "/profiles/ann", {{"name", "A"}, {"tags", {{"verylong", true}}}}, false},
        {"removing the age validates nothing there", {"profiles", "ann", "age"}, "ann", "/profiles/ann/age", nullptr, true},
        {"removing the name breaks the ancestor's rule", {"profiles", "ann", "name"}, "ann", "/profiles/ann/name", nullptr, false},
        {"removing the whole profile", {"profiles", "ann"}, "ann", "/profiles/ann", nullptr, true},
        {"valid data does not grant a write", {"profiles", "ann"}, "bob", "/profiles/ann", {{"name", "Bob"}}, false},
        {"a grant below does not skip the rules above", {"profiles", "ann", "locked"}, "bob", "/profiles/ann/locked", 1, true},
        {"nor their validation", {"profiles", "bob", "locked"}, "bob", "/profiles/bob/locked", 1, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so one write is never seen by the next.
        nlohmann::json tree = base;
        const nlohmann::json::json_pointer pointer(c.pointer);
        // A removal takes the key out of its parent instead of storing null under it, so the tree
        // looks as if the key had never been there. For "/profiles/ann/age" the parent is
        // "/profiles/ann" and the erased key is "age".
        if (c.written.is_null()) {
            tree[pointer.parent_pointer()].erase(pointer.back());
        } else {
            // The assignment creates what is missing on the way, as for "/profiles/bob/locked",
            // where no bob is stored yet.
            tree[pointer] = c.written;
        }
        const JsonRuleData after(tree);
        EXPECT_EQ(rules.allows(RuleAccess::Write, {c.path, c.uid, &stored, &after}), c.allowed) << c.what;
    }
}

TEST(RulesTest, SeveralFilesEachOwnTheirTopLevelBranches) {
    auto file = [](const char* name, const char* json) { return RuleFile{name, nlohmann::json::parse(json)}; };
    const auto users = file("users.json", R"js({"rules": {"users": {"$uid": {".read": "auth.uid == $uid"}}}})js");
    const auto chat = file("chat.json", R"js({"rules": {"apps": {".read": true}, "chats": {".read": "auth != null"}}})js");
    // The files are copied into the list, so users and chat can be used again in the refused
    // combinations below.
    auto rules = RuleSet::parse(std::vector<RuleFile>{users, chat});
    // Fatal, because the value is dereferenced by every expectation after it.
    ASSERT_TRUE(rules.ok()) << rules.error->text();
    EXPECT_TRUE(rules.value->allows(RuleAccess::Read, {{"users", "ann"}, "ann"}));
    EXPECT_FALSE(rules.value->allows(RuleAccess::Read, {{"users", "bob"}, "ann"}));
    EXPECT_TRUE(rules.value->allows(RuleAccess::Read, {{"apps", "t1"}, std::nullopt}));
    EXPECT_TRUE(rules.value->allows(RuleAccess::Read, {{"chats"}, "ann"}));
    // Grants on separate branches do not add up to one on their common parent.
    EXPECT_FALSE(rules.value->allows(RuleAccess::Read, {{}, "ann"})) << "the root belongs to nobody";

    // One file alone may rule the root, as a single rule set does.
    EXPECT_TRUE(RuleSet::parse(std::vector<RuleFile>{file("all.json", R"js({"rules": {".read": true}})js")}).ok());

    struct Case {
        const char* what;
        std::vector<RuleFile> files;
        const char* mentions;
    };
    // The message names the file at fault, and for a branch claimed twice also the one that
    // claimed it first. Root rules are refused as soon as there is a second file, and so is a
    // top-level wildcard, which would match the branches of the others; here its file comes first
    // in the list, so the order does not excuse it. An empty list is an error, not a rule set that
    // allows everything.
    const Case cases[] = {
        {"a branch claimed twice", {users, chat, file("more.json", R"js({"rules": {"chats": {".write": true}}})js")},
         "more.json: the branch \"chats\" is already claimed by chat.json"},
        {"rules at the root", {users, file("root.json", R"js({"rules": {".read": true, "x": {}}})js")}, "root.json: rules at the root"},
        {"a top-level wildcard", {file("any.json", R"js({"rules": {"$any": {".read": true}}})js"), users}, "any.json: the top-level $any"},
        {"a file that does not parse", {users, file("bad.json", R"js({"rules": {"x": {".read": "auth =="}}})js")}, "bad.json: Invalid rules at /x/.read"},
        {"no file at all", {}, "no rule files"},
    };
    for (const auto& c : cases) {
        auto refused = RuleSet::parse(c.files);
        ASSERT_FALSE(refused.ok()) << c.what;
        EXPECT_NE(refused.error->description.find(c.mentions), std::string::npos) << c.what << ": " << refused.error->description;
    }
}

}  // namespace
}  // namespace platform::cloud
