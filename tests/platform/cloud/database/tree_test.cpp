/*
 * Checks the key and value ordering, the node tree with its JSON conversion and path writes, the
 * limits on keys and paths, and the child map. Writes to nodes and maps hand back a new version,
 * so the tests reassign the result and keep older versions to see that they did not change. The
 * two random tests apply the same changes to a std::map ordered by KeyLess and then compare
 * contents, which makes that map the reference. Each test builds its own data, so they can run in
 * any order.
 */
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/database/detail/key_order.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/errors.h"
#include "tests/platform/cloud/database/tree_values.h"
#include "tests/support/json.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

using tandivo::test::node;

TEST(DatabaseKeyOrderTest, IntegerLikeKeysComeFirstByNumberThenTextByBytes) {
    // Each key sorts strictly before the next.
    // Text: a sign alone, a character below the digits after one, more digits than a 64-bit number holds.
    const std::vector<std::string> ordered = {"-2147483648", "-10", "-1", "0", "2", "10", "2147483647",
                                              "-", "-0", "-2147483649", "0.5", "007", "1+", "10a", "12345678901234567890",
                                              "2147483648", "A", "a", "b", "é"};
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        // Both directions are checked, since a comparison that answers less either way round would
        // break any sorted container built on it.
        EXPECT_TRUE(compareKeys(ordered[i], ordered[i + 1]) < 0) << ordered[i] << " before " << ordered[i + 1];
        EXPECT_TRUE(compareKeys(ordered[i + 1], ordered[i]) > 0) << ordered[i + 1] << " after " << ordered[i];
    }
    EXPECT_TRUE(compareKeys("17", "17") == 0);
}

TEST(DatabaseKeyOrderTest, ValuesSortByKindThenValue) {
    // Kinds rank null, false, true, numbers, text, with objects after text as checked at the end.
    // Integers and doubles share one scale, so 1.5 falls between 1 and 100.
    const std::vector<json> ordered = {nullptr, false, true, -3.5, 0, 1, 1.5, 100, "", "A", "a", "b"};
    for (size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_TRUE(compareValues(*node(ordered[i]), *node(ordered[i + 1])) < 0)
            << ordered[i] << " before " << ordered[i + 1];
    }
    EXPECT_TRUE(compareValues(*node(1), *node(1.0)) == 0) << "numbers compare by value, whatever their type";
    EXPECT_TRUE(compareValues(*node({{"a", 1}}), *node({{"z", 9}})) == 0)
        << "objects are all equal; keys break the tie";
    EXPECT_TRUE(compareValues(*node("zzz"), *node({{"a", 1}})) < 0);
}

TEST(DatabaseTreeTest, JsonConvertsAtTheEdge) {
    struct Case {
        const char* what;
        json written;
        json readBack;
    };
    // Emptiness climbs: in the first case "d" is null, which leaves "c" empty, which leaves the
    // root empty, so the whole value reads back as null.
    const Case cases[] = {
        {"empty objects and nulls vanish", {{"a", json::object()}, {"b", nullptr}, {"c", {{"d", nullptr}}}}, nullptr},
        {"objects keep their values", {{"n", 1}, {"f", 2.5}, {"t", "x"}, {"b", false}}, {{"b", false}, {"f", 2.5}, {"n", 1}, {"t", "x"}}},
        {"arrays become objects and read back as arrays", json::array({"a", "b"}), json::array({"a", "b"})},
        {"a sparse array reads back as an object", {{"0", "a"}, {"9", "b"}}, {{"0", "a"}, {"9", "b"}}},
        {"a placeholder becomes the given time", {{"at", {{".sv", "timestamp"}}}}, {{"at", 1234}}},
        {"huge unsigned numbers become doubles", 18446744073709551615ull, 18446744073709551615.0},
    };
    for (const auto& c : cases) {
        // The second argument is the time that replaces a timestamp placeholder, here 1234.
        auto converted = Node::fromJson(c.written, 1234);
        ASSERT_TRUE(converted.ok()) << c.what;
        EXPECT_EQ((*converted.value)->toJson(), c.readBack) << c.what;
    }
}

TEST(DatabaseTreeTest, BadValuesAreRefusedWithTheirPlace) {
    json deep = 1;
    // Wraps the number in 40 nested objects, well past the 32 keys a path may hold.
    for (int i = 0; i < 40; ++i) deep = json{{"d", deep}};
    struct Case {
        const char* what;
        json value;
        const char* mentions;
    };
    // The expected text for the bad key is "/ok", the place of the object that holds it.
    const Case cases[] = {
        {"bad key", {{"ok", {{"no.dots", 1}}}}, "/ok"},
        {"unknown placeholder", {{"x", {{".sv", "now"}}}}, "unknown server value"},
        {"placeholder with company", {{"x", {{".sv", "timestamp"}, {"y", 1}}}}, "unknown server value"},
        {"not finite", {{"x", std::numeric_limits<double>::infinity()}}, "finite"},
        {"too deep", deep, "levels deep"},
    };
    for (const auto& c : cases) {
        auto converted = Node::fromJson(c.value, 0);
        // An assertion that stops the test is needed here because the lines below dereference the
        // error.
        ASSERT_FALSE(converted.ok()) << c.what;
        EXPECT_EQ(converted.error->code, static_cast<int>(DatabaseError::InvalidArgument));
        EXPECT_NE(converted.error->description.find(c.mentions), std::string::npos) << converted.error->description;
    }
}

// A key is one step of a path: none holds what separates or names the steps, nor a control character.
TEST(DatabaseTreeTest, AKeyHoldingWhatAPathCannotIsRefused) {
    // The literals are split after the hex escapes because an escape takes in every hex digit that
    // follows: "\x01b" would be the single character 0x1B. The last entry is one byte over the
    // longest accepted key, 768 bytes.
    const std::vector<std::string> refused = {"a.b", "a#b", "a$b", "a[b", "a]b", "a/b", "a\x01" "b", "a\x7f" "b", "", std::string(769, 'k')};
    for (const auto& key : refused) {
        const auto error = validateKey(key);
        EXPECT_TRUE(error && error->code == static_cast<int>(DatabaseError::InvalidArgument)) << key;
    }
    // The bytes of "é" lie above 0x7f, so a control character check that read them as negative
    // numbers would wrongly refuse this key.
    for (const auto& key : std::vector<std::string>{"a-b_c~é", std::string(768, 'k')}) EXPECT_FALSE(validateKey(key)) << key;
}

// A path is at most 32 keys deep.
TEST(DatabaseTreeTest, APathDeeperThanThirtyTwoKeysIsRefused) {
    std::string path;
    for (int depth = 1; depth <= 32; ++depth) path += "/k";
    const auto deepest = DatabasePath::parse(path);
    ASSERT_TRUE(deepest.ok());
    EXPECT_EQ(deepest.value->size(), 32u);
    const auto deeper = DatabasePath::parse(path + "/k");
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error->code, static_cast<int>(DatabaseError::InvalidArgument));
}

TEST(DatabaseTreeTest, AWriteCopiesOnlyItsPath) {
    NodePtr root = node({{"users", {{"u1", {{"name", "Ann"}}}, {"u2", {{"name", "Bob"}}}}}, {"posts", {{"p1", 1}}}});
    const NodePtr before = root;
    const DatabasePath path(std::vector<std::string>{"users", "u1", "name"});
    root = nodeWithValueAt(root, path, Node::text("Anna"));
    // This compares pointers, not contents, so an equal copy of the branch would fail.
    EXPECT_EQ(root->child("posts"), before->child("posts")) << "untouched branches are shared";
    EXPECT_EQ(root->child("users")->child("u2"), before->child("users")->child("u2"));
    EXPECT_EQ(nodeAt(before, path)->textValue(), "Ann") << "the old version is unchanged";
    EXPECT_EQ(nodeAt(root, path)->textValue(), "Anna");

    // Writing null deletes. "p1" was the only child of "posts", so "posts" goes too, and asking
    // for the missing child still gives a null node that can be dereferenced.
    root = nodeWithValueAt(root, DatabasePath(std::vector<std::string>{"posts", "p1"}), Node::null());
    EXPECT_TRUE(root->child("posts")->isNull()) << "a parent left empty vanishes";
}

TEST(DatabaseTreeTest, ChildMapMatchesAnOrderedMapUnderRandomChanges) {
    // The fixed seed makes a failure repeat on the same build. The two draws that form a key may
    // be evaluated in either order, so another compiler can produce different keys.
    std::mt19937 random(7);
    std::map<std::string, int, KeyLess> expected;
    TreeChildMap map;
    std::vector<TreeChildMap> versions;
    for (int step = 0; step < 3000; ++step) {
        // At most 800 distinct keys over 3000 steps, so overwrites are frequent, and removals meet
        // both present and absent keys.
        const std::string key = (random() % 2 ? "k" : "") + std::to_string(random() % 400);
        if (random() % 3 == 0) {
            expected.erase(key);
            map = map.without(key);
        } else {
            expected[key] = step;
            map = map.with(key, Node::integer(step));
        }
        // Keeps the versions after steps 0, 500 and so on up to 2500. The first has seen one
        // change, so it holds one key at most, however much the map grows later.
        if (step % 500 == 0) versions.push_back(map);
    }
    ASSERT_EQ(map.size(), expected.size());
    auto it = map.begin();
    for (const auto& [key, value] : expected) {
        ASSERT_FALSE(it.done());
        EXPECT_EQ(it.key(), key);
        EXPECT_EQ(it.value()->integerValue(), value);
        it.next();
    }
    EXPECT_TRUE(it.done());
    EXPECT_EQ(*map.firstKey(), expected.begin()->first);
    EXPECT_EQ(*map.lastKey(), expected.rbegin()->first);
    const std::string probe = "k2";
    // The neighbours are strict and do not need the probe to be present: upper_bound skips "k2"
    // itself, and the entry before lower_bound is the last one smaller than it.
    auto after = expected.upper_bound(probe);
    EXPECT_EQ(map.keyAfter(probe), after == expected.end() ? std::nullopt : std::optional<std::string>(after->first));
    auto before = expected.lower_bound(probe);
    EXPECT_EQ(map.keyBefore(probe), before == expected.begin() ? std::nullopt : std::optional<std::string>(std::prev(before)->first));
    EXPECT_LE(versions.front().size(), 1u) << "old versions keep their own content";
}

// The keys and integer values of map, in its order.
std::vector<std::pair<std::string, int64_t>> contents(const TreeChildMap& map) {
    std::vector<std::pair<std::string, int64_t>> seen;
    for (auto it = map.begin(); !it.done(); it.next()) seen.emplace_back(it.key(), it.value()->integerValue());
    return seen;
}

TEST(DatabaseTreeTest, AChildMapBuiltAtOnceHoldsWhatOneBuiltKeyByKeyHolds) {
    using Entries = std::vector<std::pair<std::string, int64_t>>;
    struct Case {
        const char* what;
        Entries given;
        Entries held;
    };
    // In the third case 9 precedes 10, where plain byte order would put "10" first.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one", {{"a", 1}}, {{"a", 1}}},
        {"numbers before texts, by number", {{"b", 1}, {"10", 2}, {"9", 3}, {"-1", 4}}, {{"-1", 4}, {"9", 3}, {"10", 2}, {"b", 1}}},
        {"a key given twice keeps its later value", {{"x", 1}, {"y", 2}, {"x", 3}, {"x", 4}}, {{"x", 4}, {"y", 2}}},
    };
    for (const auto& c : cases) {
        TreeChildMap::Entries entries;
        for (const auto& [key, value] : c.given) entries.emplace_back(key, Node::integer(value));
        EXPECT_EQ(contents(TreeChildMap::fromEntries(entries)), c.held) << c.what;
    }

    // Many keys in random order, then changes made to the built map as to any other.
    std::mt19937 random(11);
    std::map<std::string, int, KeyLess> expected;
    TreeChildMap::Entries entries;
    for (int step = 0; step < 5000; ++step) {
        // Keys repeat among the 5000 entries. Assigning to the reference map keeps the last value,
        // the same rule fromEntries must follow.
        const std::string key = (random() % 2 ? "k" : "") + std::to_string(random() % 3000);
        expected[key] = step;
        entries.emplace_back(key, Node::integer(step));
    }
    TreeChildMap map = TreeChildMap::fromEntries(std::move(entries));
    for (int step = 0; step < 3000; ++step) {
        // Only number keys are changed here, so the "k" keys must come through exactly as they
        // were built.
        const std::string key = std::to_string(random() % 3000);
        if (random() % 2 == 0) {
            expected.erase(key);
            map = map.without(key);
        } else {
            // Negative values tell a later write from a built one, except at step 0.
            expected[key] = -step;
            map = map.with(key, Node::integer(-step));
        }
    }
    ASSERT_EQ(map.size(), expected.size());
    EXPECT_EQ(contents(map), Entries(expected.begin(), expected.end()));
    // Iteration has shown the order. Looking up each key also tests the search, which must still
    // reach every entry after the removals and inserts.
    for (const auto& [key, value] : expected) {
        const NodePtr* found = map.find(key);
        ASSERT_TRUE(found) << key;
        EXPECT_EQ((*found)->integerValue(), value) << key;
    }
}

}  // namespace
}  // namespace platform::cloud
