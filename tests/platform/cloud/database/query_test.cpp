#include <algorithm>
#include <list>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/cloud/database/detail/view.h"
#include "platform/cloud/database/query_params.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

NodePtr queryNode(const json& value) { return *Node::fromJson(value, 0).value; }

QueryParams ordered(QueryParams::Order order, const char* child = nullptr) {
    QueryParams spec;
    spec.ordered = true;
    spec.order = order;
    if (child) spec.childPath = *DatabasePath::parse(child).value;
    return spec;
}

QueryBound queryBound(const json& value, std::optional<std::string> key = std::nullopt) { return QueryBound{queryNode(value), std::move(key)}; }

std::vector<std::string> queryKeysOf(const QueryParams& spec, const NodePtr& data) {
    std::vector<std::string> keys;
    for (const auto& [key, child] : spec.window(data)) keys.push_back(key);
    return keys;
}

TEST(DatabaseQueryTest, WindowsForEveryOrderRangeAndLimit) {
    // Children of every kind, ordered by value: null (missing score), false, true, numbers, texts, objects.
    const NodePtr data = queryNode({{"a", {{"score", 3}}},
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
        {"start at a value", with(byScore, [](QueryParams& s) { s.start = queryBound(3); }), {"9", "10", "a", "c", "b", "g"}},
        {"start at a value and key", with(byScore, [](QueryParams& s) { s.start = queryBound(3, "a"); }), {"a", "c", "b", "g"}},
        {"end at a value and key", with(byScore, [](QueryParams& s) { s.end = queryBound(3, "10"); }), {"e", "f", "d", "h", "9", "10"}},
        {"equal to a value", with(byScore, [](QueryParams& s) { s.start = s.end = queryBound(3); }), {"9", "10", "a", "c"}},
        {"equal to booleans", with(byScore, [](QueryParams& s) { s.start = s.end = queryBound(true); }), {"d"}},
        {"equal to null", with(byScore, [](QueryParams& s) { s.start = s.end = queryBound(nullptr); }), {"e"}},
        {"limit to first", with(byScore, [](QueryParams& s) { s.limitFirst = 3; }), {"e", "f", "d"}},
        {"limit to last", with(byScore, [](QueryParams& s) { s.limitLast = 3; }), {"c", "b", "g"}},
        {"range then limit", with(byScore, [](QueryParams& s) { s.start = queryBound(3); s.limitFirst = 2; }), {"9", "10"}},
        {"keys from a key", with(ordered(QueryParams::Order::Key), [](QueryParams& s) { s.start = queryBound("c"); s.end = queryBound("f"); }),
         {"c", "d", "e", "f"}},
        {"keys limited to last", with(ordered(QueryParams::Order::Key), [](QueryParams& s) { s.limitLast = 2; }), {"g", "h"}},
    };
    for (const auto& c : cases) EXPECT_EQ(queryKeysOf(c.spec, data), c.keys) << c.what;

    const NodePtr values = queryNode({{"x", 2}, {"y", "b"}, {"z", 1}, {"w", nullptr}});
    EXPECT_EQ(queryKeysOf(ordered(QueryParams::Order::Value), values), (std::vector<std::string>{"z", "x", "y"}));
}

TEST(DatabaseQueryTest, DescriptionsRoundTripAndBadOnesAreRefused) {
    QueryParams spec = ordered(QueryParams::Order::Child, "meta/time");
    spec.start = queryBound(5, "k");
    spec.end = queryBound("z");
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
    last.start = queryBound(10);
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
            data = data->withChild(key, queryNode(value));
            const DatabaseView::Keys changed{key};
            for (const auto& event : view.update(data, &changed)) {
                if (event.type == DatabaseEventType::ChildRemoved) shown.remove(event.key);
                if (event.type == DatabaseEventType::ChildAdded || event.type == DatabaseEventType::ChildChanged) {
                    shown.remove(event.key);
                    auto at = event.previousKey ? std::next(std::find(shown.begin(), shown.end(), *event.previousKey)) : shown.begin();
                    shown.insert(at, event.key);
                }
            }
            ASSERT_EQ(std::vector<std::string>(shown.begin(), shown.end()), queryKeysOf(spec, data))
                << spec.identifier() << " after step " << step;
        }
    }
}

// Several children change in one update, as a window message brings an entering and a leaving child together:
// the view announces exactly the children that entered and left, and its window stays the one computed from scratch.
TEST(DatabaseQueryTest, ViewFollowsSeveralChangesInOneUpdate) {
    QueryParams first = ordered(QueryParams::Order::Child, "rank");
    first.limitFirst = 4;
    QueryParams last = ordered(QueryParams::Order::Child, "rank");
    last.limitLast = 4;
    QueryParams lastFrom = last;
    lastFrom.start = queryBound(10);
    QueryParams firstUpTo = first;
    firstUpTo.end = queryBound(30);
    QueryParams keysLast = ordered(QueryParams::Order::Key);
    keysLast.limitLast = 1;
    for (const QueryParams& spec : {first, last, lastFrom, firstUpTo, keysLast}) {
        std::mt19937 random(5);
        DatabaseView view(spec);
        NodePtr data = Node::null();
        view.start(data);
        for (int step = 0; step < 800; ++step) {
            const std::vector<std::string> before = queryKeysOf(spec, data);
            std::set<std::string> changed;
            for (size_t count = 1 + random() % 3; changed.size() < count;) {
                const std::string key = "c" + std::to_string(random() % 12);
                const json value = random() % 3 == 0 ? json(nullptr) : json{{"rank", static_cast<int>(random() % 40)}};
                data = data->withChild(key, queryNode(value));
                changed.insert(key);
            }
            const std::vector<std::string> after = queryKeysOf(spec, data);
            std::set<std::string> added;
            std::set<std::string> removed;
            const std::string where = spec.identifier() + " after step " + std::to_string(step);
            const DatabaseView::Keys changedKeys(changed.begin(), changed.end());
            for (const auto& event : view.update(data, &changedKeys)) {
                if (event.type == DatabaseEventType::ChildAdded) added.insert(event.key);
                if (event.type == DatabaseEventType::ChildRemoved) removed.insert(event.key);
                if (event.type != DatabaseEventType::ChildAdded && event.type != DatabaseEventType::ChildChanged) continue;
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

}  // namespace
}  // namespace platform::cloud
