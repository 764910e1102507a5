#include <algorithm>
#include <list>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/cloud/database/detail/view.h"
#include "platform/cloud/database/query_params.h"
#include "tests/platform/cloud/database/tree_values.h"
#include "tests/support/json.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

using tandivo::test::node;

QueryParams ordered(QueryParams::Order order, const char* child = nullptr) {
    QueryParams spec;
    spec.ordered = true;
    spec.order = order;
    if (child) spec.childPath = *DatabasePath::parse(child).value;
    return spec;
}

QueryBound bound(const json& value, std::optional<std::string> key = std::nullopt) {
    return QueryBound{node(value), std::move(key)};
}

std::vector<std::string> keysOf(const QueryParams& spec, const NodePtr& data) {
    std::vector<std::string> keys;
    for (const auto& [key, child] : spec.window(data)) keys.push_back(key);
    return keys;
}

TEST(DatabaseQueryTest, WindowsForEveryOrderRangeAndLimit) {
    // Children of every kind, ordered by value: null (missing score), false, true, numbers, texts, objects.
    const NodePtr data = node({{"a", {{"score", 3}}},
                               {"b", {{"score", "x"}}},
                               {"c", {{"score", 3}}},
                               {"d", {{"score", true}}},
                               {"e", {{"other", 1}}},
                               {"f", {{"score", false}}},
                               {"g", {{"score", {{"nested", 1}}}}},
                               {"h", {{"score", -1.5}}},
                               {"10", {{"score", 3}}},
                               {"9", {{"score", 3}}}});
    struct Case {
        const char* what;
        QueryParams spec;
        std::vector<std::string> keys;
    };
    auto with = [](QueryParams spec, auto change) {
        change(spec);
        return spec;
    };
    const QueryParams byScore = ordered(QueryParams::Order::Child, "score");
    const Case cases[] = {
        {"by key: integers first", ordered(QueryParams::Order::Key), {"9", "10", "a", "b", "c", "d", "e", "f", "g", "h"}},
        {"by child, ties by key", byScore, {"e", "f", "d", "h", "9", "10", "a", "c", "b", "g"}},
        {"start at a value", with(byScore, [](QueryParams& s) { s.start = bound(3); }),
         {"9", "10", "a", "c", "b", "g"}},
        {"start at a value and key", with(byScore, [](QueryParams& s) { s.start = bound(3, "a"); }),
         {"a", "c", "b", "g"}},
        {"end at a value and key", with(byScore, [](QueryParams& s) { s.end = bound(3, "10"); }),
         {"e", "f", "d", "h", "9", "10"}},
        {"equal to a value", with(byScore, [](QueryParams& s) { s.start = s.end = bound(3); }), {"9", "10", "a", "c"}},
        {"equal to booleans", with(byScore, [](QueryParams& s) { s.start = s.end = bound(true); }), {"d"}},
        {"equal to null", with(byScore, [](QueryParams& s) { s.start = s.end = bound(nullptr); }), {"e"}},
        {"limit to first", with(byScore, [](QueryParams& s) { s.limitFirst = 3; }), {"e", "f", "d"}},
        {"limit to last", with(byScore, [](QueryParams& s) { s.limitLast = 3; }), {"c", "b", "g"}},
        {"range then limit", with(byScore, [](QueryParams& s) { s.start = bound(3); s.limitFirst = 2; }), {"9", "10"}},
        {"keys from a key",
         with(ordered(QueryParams::Order::Key), [](QueryParams& s) { s.start = bound("c"); s.end = bound("f"); }),
         {"c", "d", "e", "f"}},
        {"keys limited to last", with(ordered(QueryParams::Order::Key), [](QueryParams& s) { s.limitLast = 2; }), {"g", "h"}},
    };
    for (const auto& c : cases) EXPECT_EQ(keysOf(c.spec, data), c.keys) << c.what;

    const NodePtr values = node({{"x", 2}, {"y", "b"}, {"z", 1}, {"w", nullptr}});
    EXPECT_EQ(keysOf(ordered(QueryParams::Order::Value), values), (std::vector<std::string>{"z", "x", "y"}));
}

TEST(DatabaseQueryTest, DescriptionsRoundTripAndBadOnesAreRefused) {
    QueryParams spec = ordered(QueryParams::Order::Child, "meta/time");
    spec.start = bound(5, "k");
    spec.end = bound("z");
    spec.limitLast = 3;
    auto back = QueryParams::fromJson(json::parse(spec.identifier()));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value->identifier(), spec.identifier());
    for (const char* bad : {R"({"orderBy":"size"})", R"({"limitFirst":0})", R"({"start":{"value":{"a":1}}})",
                            R"({"orderBy":"child","child":"a.b"})", "[]"}) {
        EXPECT_FALSE(QueryParams::fromJson(json::parse(bad)).ok()) << bad;
    }
}

// Replays a view's events onto a list of keys, as a listener's screen would, and checks it against the window
// computed from scratch after every change: the incremental index must never drift.
TEST(DatabaseQueryTest, ViewEventsFollowTheWindowUnderRandomChanges) {
    QueryParams byRank = ordered(QueryParams::Order::Child, "rank");
    QueryParams first = byRank;
    first.limitFirst = 4;
    QueryParams last = byRank;
    last.limitLast = 3;
    last.start = bound(10);
    QueryParams plain;
    QueryParams keysLimited = ordered(QueryParams::Order::Key);
    keysLimited.limitFirst = 5;
    for (const QueryParams& spec : {first, last, byRank, plain, keysLimited}) {
        std::mt19937 random(11);
        DatabaseView view(spec);
        NodePtr data = Node::null();
        view.start(data);
        std::list<std::string> shown;
        for (int step = 0; step < 600; ++step) {
            const std::string key = "c" + std::to_string(random() % 25);
            const json value = random() % 4 == 0 ? json(nullptr) : json{{"rank", static_cast<int>(random() % 40)}};
            data = data->withChild(key, node(value));
            const DatabaseView::Keys changed{key};
            for (const auto& event : view.update(data, &changed)) {
                if (event.type == DatabaseEventType::ChildRemoved) shown.remove(event.key);
                if (event.type == DatabaseEventType::ChildAdded || event.type == DatabaseEventType::ChildChanged) {
                    shown.remove(event.key);
                    auto at = event.previousKey ? std::next(std::find(shown.begin(), shown.end(), *event.previousKey)) : shown.begin();
                    shown.insert(at, event.key);
                }
            }
            ASSERT_EQ(std::vector<std::string>(shown.begin(), shown.end()), keysOf(spec, data))
                << spec.identifier() << " after step " << step;
        }
    }
}

// Several children change in one update, as a window message brings an entering and a leaving child together:
// the view announces exactly the children that entered and left, its window stays the one computed from scratch,
// and a listener that applies each event as it arrives (removes, puts an added or changed child after the sibling
// named) holds that window after every update: each sibling named is in its final place by then.
TEST(DatabaseQueryTest, ViewFollowsSeveralChangesInOneUpdate) {
    QueryParams first = ordered(QueryParams::Order::Child, "rank");
    first.limitFirst = 4;
    QueryParams last = ordered(QueryParams::Order::Child, "rank");
    last.limitLast = 4;
    QueryParams lastFrom = last;
    lastFrom.start = bound(10);
    QueryParams firstUpTo = first;
    firstUpTo.end = bound(30);
    QueryParams keysLast = ordered(QueryParams::Order::Key);
    keysLast.limitLast = 1;
    for (const QueryParams& spec : {first, last, lastFrom, firstUpTo, keysLast}) {
        std::mt19937 random(5);
        DatabaseView view(spec);
        NodePtr data = Node::null();
        view.start(data);
        std::list<std::string> shown;
        for (int step = 0; step < 800; ++step) {
            const std::vector<std::string> before = keysOf(spec, data);
            std::set<std::string> changed;
            for (size_t count = 1 + random() % 3; changed.size() < count;) {
                const std::string key = "c" + std::to_string(random() % 12);
                const json value = random() % 3 == 0 ? json(nullptr) : json{{"rank", static_cast<int>(random() % 40)}};
                data = data->withChild(key, node(value));
                changed.insert(key);
            }
            const std::vector<std::string> after = keysOf(spec, data);
            std::set<std::string> added;
            std::set<std::string> removed;
            const std::string where = spec.identifier() + " after step " + std::to_string(step);
            const DatabaseView::Keys changedKeys(changed.begin(), changed.end());
            for (const auto& event : view.update(data, &changedKeys)) {
                if (event.type == DatabaseEventType::ChildAdded) added.insert(event.key);
                if (event.type == DatabaseEventType::ChildRemoved) removed.insert(event.key);
                if (event.type != DatabaseEventType::Value) shown.remove(event.key);
                if (event.type != DatabaseEventType::ChildAdded && event.type != DatabaseEventType::ChildChanged) continue;
                const auto sibling = event.previousKey ? std::find(shown.begin(), shown.end(), *event.previousKey) : shown.end();
                ASSERT_TRUE(!event.previousKey || sibling != shown.end()) << where << ": " << *event.previousKey << " is not shown";
                shown.insert(event.previousKey ? std::next(sibling) : shown.begin(), event.key);
                // The sibling before it is the one before it in the final window.
                const auto at = std::find(after.begin(), after.end(), event.key);
                ASSERT_NE(at, after.end()) << where;
                EXPECT_EQ(event.previousKey, at == after.begin() ? std::nullopt : std::optional<std::string>(*std::prev(at))) << where;
            }
            auto without = [](const std::vector<std::string>& from, const std::vector<std::string>& taken) {
                std::set<std::string> left(from.begin(), from.end());
                for (const auto& key : taken) left.erase(key);
                return left;
            };
            ASSERT_EQ(std::vector<std::string>(shown.begin(), shown.end()), after) << where << ", applied as the events came";
            ASSERT_EQ(added, without(after, before)) << where;
            ASSERT_EQ(removed, without(before, after)) << where;
            std::vector<std::string> current;
            for (const auto& event : view.currentEvents()) {
                if (event.type == DatabaseEventType::ChildAdded) current.push_back(event.key);
            }
            ASSERT_EQ(current, after) << where;
        }
    }
}

// One update that moves a child into a full window, removes the child it pushed out, moves another within the
// window and inserts a new one, as a window message brings them together: the limit's marks of the child pushed out
// must not outlive its entry, and each event names the right child, value and sibling.
TEST(DatabaseQueryTest, OneUpdateRemovesInsertsAndMovesChildrenOfALimitedWindow) {
    struct Expected {
        DatabaseEventType type;
        std::string key;
        json value;  // the child as the event carries it (null for the value event)
        std::optional<std::string> previousKey;
    };
    struct Case {
        const char* what;
        std::optional<size_t> limitFirst;
        std::optional<size_t> limitLast;
        json before;
        json changes;  // null removes the child
        std::vector<Expected> events;
    };
    using Type = DatabaseEventType;
    auto rank = [](int value) { return json{{"rank", value}}; };
    const Case cases[] = {
        // By rank a1 b2 c3 d4 e5, the last three shown: c d e. After: b2 e5 f6 a9 d10, shown f a d.
        {"limit to last",
         std::nullopt,
         3,
         {{"a", rank(1)}, {"b", rank(2)}, {"c", rank(3)}, {"d", rank(4)}, {"e", rank(5)}},
         {{"a", rank(9)}, {"c", nullptr}, {"d", rank(10)}, {"f", rank(6)}},
         {{Type::ChildRemoved, "c", rank(3), std::nullopt},
          {Type::ChildRemoved, "e", rank(5), std::nullopt},
          {Type::ChildAdded, "f", rank(6), std::nullopt},
          {Type::ChildAdded, "a", rank(9), "f"},
          {Type::ChildChanged, "d", rank(10), "a"}}},
        // By rank b1 c2 d3 e4 a5, the first three shown: b c d. After: a0 b1 c1 f3 e4, shown a b c.
        {"limit to first",
         3,
         std::nullopt,
         {{"a", rank(5)}, {"b", rank(1)}, {"c", rank(2)}, {"d", rank(3)}, {"e", rank(4)}},
         {{"a", rank(0)}, {"c", rank(1)}, {"d", nullptr}, {"f", rank(3)}},
         {{Type::ChildRemoved, "d", rank(3), std::nullopt},
          {Type::ChildAdded, "a", rank(0), std::nullopt},
          {Type::ChildChanged, "c", rank(1), "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QueryParams spec = ordered(QueryParams::Order::Child, "rank");
        spec.limitFirst = c.limitFirst;
        spec.limitLast = c.limitLast;
        DatabaseView view(spec);
        NodePtr data = node(c.before);
        view.start(data);
        std::vector<std::string> changedKeys;  // in key order, as an object's items come
        for (const auto& [key, value] : c.changes.items()) {
            data = data->withChild(key, node(value));
            changedKeys.push_back(key);
        }
        const DatabaseView::Keys keys(changedKeys.begin(), changedKeys.end());

        const std::vector<ViewEvent> events = view.update(data, &keys);
        ASSERT_EQ(events.size(), c.events.size() + 1);
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i));
            EXPECT_EQ(events[i].type, c.events[i].type);
            EXPECT_EQ(events[i].key, c.events[i].key);
            EXPECT_EQ(events[i].node->toJson(), c.events[i].value);
            EXPECT_EQ(events[i].previousKey, c.events[i].previousKey);
        }
        EXPECT_EQ(events.back().type, DatabaseEventType::Value);
    }
}

}  // namespace
}  // namespace platform::cloud
