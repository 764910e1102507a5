/*
 * Decides which children a query shows and in what order, and carries the query to and from JSON.
 * A child is first turned into an entry of sort value and key; less orders entries, inRange tests
 * them against the bounds, and window runs both over a whole node before applying the limit.
 * toJson and fromJson share one set of field names, so a change to one needs the same change in
 * the other. fromJson repeats the checks of the query builders, since its input comes from a
 * message.
 */
#include "platform/cloud/database/query_params.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/detail/key_order.h"
#include "platform/cloud/errors.h"
#include "platform/foundation/utf8.h"

namespace platform::cloud {
namespace {

int compareKeysInt(const std::string& a, const std::string& b) {
    const auto order = compareKeys(a, b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The value is written even when it is null, because boundFrom refuses a bound without one; the
// key is left out when unset.
nlohmann::json boundJson(const QueryBound& bound) {
    nlohmann::json json{{"value", bound.value->toJson()}};
    if (bound.key) json["key"] = *bound.key;
    return json;
}

// A range bound as a listen message carries it; nothing when it is none, with why in `why`.
std::optional<QueryBound> boundFrom(const nlohmann::json& json, std::string& why) {
    if (!json.is_object() || !json.contains("value")) return std::nullopt;
    auto value = Node::fromJson(json["value"], 0);
    if (!value.ok() || (*value.value)->isObject()) return std::nullopt;
    QueryBound bound{*value.value, std::nullopt};
    if (json.contains("key")) {
        if (!json["key"].is_string()) return std::nullopt;
        bound.key = json["key"].get<std::string>();
        // It becomes part of the query's JSON description, which text that is not UTF-8 cannot be.
        if (!isUtf8(*bound.key)) {
            why = ": its key is not UTF-8 text";
            return std::nullopt;
        }
    }
    return bound;
}

// A value of an incoming message in an error's text, whatever it holds.
std::string queryValueText(const nlohmann::json& value) {
    // The replace handler matters: by default dump() throws on text that is not UTF-8, and this
    // runs while reporting bad input.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Ordering by key leaves the sort value a null node, since less and compareToBound do not read it
// then. In the other orders both dereference it, so it must point to a node. Ordered by child
// "a/b", the child {"a": {"b": 7}} sorts by 7.
QueryEntry QueryParams::entry(const std::string& key, const NodePtr& child) const {
    switch (order) {
    case Order::Key: return {Node::null(), key};
    case Order::Value: return {child, key};
    case Order::Child: return {nodeAt(child, childPath), key};
    }
    return {Node::null(), key};
}

bool QueryParams::less(const QueryEntry& a, const QueryEntry& b) const {
    if (order != Order::Key) {
        const auto byValue = compareValues(*a.sortValue, *b.sortValue);
        if (byValue != 0) return byValue < 0;
    }
    return compareKeys(a.key, b.key) < 0;
}

// Both ends are inclusive: an entry that compares equal to a bound stays in.
bool QueryParams::inRange(const QueryEntry& candidate) const {
    if (start && compareToBound(candidate, *start, true) < 0) return false;
    if (end && compareToBound(candidate, *end, false) > 0) return false;
    return true;
}

// Tells whether the candidate lies before (-1), at (0) or after (1) the bound. A bound without a
// key takes in every child of equal value, so such a child counts as after a start and before an
// end. For equalTo(5), value 5 gives 1 and then -1 and is in range, while 4 gives -1 against the
// start and is out. With a key, equal values are decided by comparing keys.
int QueryParams::compareToBound(const QueryEntry& candidate, const QueryBound& bound, bool isStart) const {
    if (order == Order::Key) {
        const std::string boundKey = bound.value->kind() == Node::Kind::Text ? bound.value->textValue() : std::string();
        return compareKeysInt(candidate.key, boundKey);
    }
    const auto byValue = compareValues(*candidate.sortValue, *bound.value);
    if (byValue != 0) return byValue < 0 ? -1 : 1;
    if (!bound.key) return isStart ? 1 : -1;
    return compareKeysInt(candidate.key, *bound.key);
}

std::vector<std::pair<std::string, NodePtr>> QueryParams::window(const NodePtr& node) const {
    std::vector<std::pair<QueryEntry, NodePtr>> entries;
    for (auto it = node->children().begin(); !it.done(); it.next()) {
        QueryEntry candidate = entry(it.key(), it.value());
        if (inRange(candidate)) entries.emplace_back(std::move(candidate), it.value());
    }
    // Ordering by key skips the sort, which relies on children() iterating in key order.
    if (order != Order::Key) {
        std::stable_sort(entries.begin(), entries.end(), [this](const auto& a, const auto& b) { return less(a.first, b.first); });
    }
    size_t from = 0;
    size_t to = entries.size();
    if (limitFirst) to = std::min(to, *limitFirst);
    // The limit applies after range and order. Of 5 entries, limitFirst 2 keeps indexes 0 and 1,
    // and limitLast 2 keeps 3 and 4. The size test keeps the unsigned subtraction from wrapping
    // when there are fewer entries than the limit.
    if (limitLast && to - from > *limitLast) from = to - *limitLast;
    std::vector<std::pair<std::string, NodePtr>> result;
    result.reserve(to - from);
    for (size_t i = from; i < to; ++i) result.emplace_back(std::move(entries[i].first.key), entries[i].second);
    return result;
}

// The JSON object sorts its fields by name, so equal queries give equal text in whatever order
// their parts were set.
std::string QueryParams::identifier() const { return toJson().dump(); }

nlohmann::json QueryParams::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    if (ordered) {
        // Indexed by the number of the enumerator, so the names must stand in the same order as
        // those of Order.
        static const char* names[] = {"key", "value", "child"};
        json["orderBy"] = names[static_cast<int>(order)];
        if (order == Order::Child) json["child"] = childPath.text();
    }
    if (start) json["start"] = boundJson(*start);
    if (end) json["end"] = boundJson(*end);
    if (limitFirst) json["limitFirst"] = *limitFirst;
    if (limitLast) json["limitLast"] = *limitLast;
    return json;
}

Result<QueryParams> QueryParams::fromJson(const nlohmann::json& json) {
    auto bad = [](const std::string& why) {
        return Result<QueryParams>::failure(databaseError(DatabaseError::InvalidArgument, "Invalid query: " + why));
    };
    if (!json.is_object()) return bad("expected an object");
    QueryParams spec;
    if (json.contains("orderBy")) {
        // An order that is not text becomes "", which matches no name and so ends in the unknown
        // order error below.
        const auto name = json["orderBy"].is_string() ? json["orderBy"].get<std::string>() : std::string();
        spec.ordered = true;
        if (name == "key") {
            spec.order = Order::Key;
        } else if (name == "value") {
            spec.order = Order::Value;
        } else if (name == "child" && json.contains("child") && json["child"].is_string()) {
            spec.order = Order::Child;
            auto path = DatabasePath::parse(json["child"].get<std::string>());
            if (!path.ok()) return Result<QueryParams>::failure(*path.error);
            if (path.value->isRoot()) return bad("order by an empty child path");
            spec.childPath = *path.value;
        } else {
            return bad("unknown order " + queryValueText(json["orderBy"]));
        }
    }
    // Has to follow the reading of orderBy, because the check on key ranges depends on spec.order.
    for (auto [name, bound] : {std::pair{"start", &spec.start}, std::pair{"end", &spec.end}}) {
        if (!json.contains(name)) continue;
        std::string why;
        *bound = boundFrom(json[name], why);
        // why stays empty when the bound's shape is wrong, which leaves just "bad start" or "bad
        // end".
        if (!*bound) return bad(std::string("bad ") + name + why);
        if (spec.order == Order::Key && ((*bound)->value->kind() != Node::Kind::Text || (*bound)->key))
            return bad("a range of keys takes one text bound");
    }
    for (auto [name, limit] : {std::pair{"limitFirst", &spec.limitFirst}, std::pair{"limitLast", &spec.limitLast}}) {
        if (!json.contains(name)) continue;
        // The type is tested first because get would throw on a text. Reading it as signed also
        // refuses numbers too large for int64_t, which turn negative.
        if (!json[name].is_number_integer() || json[name].get<int64_t>() < 1)
            return bad(std::string(name) + " must be a whole number of at least 1, not " + queryValueText(json[name]));
        *limit = static_cast<size_t>(json[name].get<int64_t>());
    }
    // With both set, window would cut twice: limitFirst 5 and limitLast 2 over 10 children would
    // show the 4th and 5th.
    if (spec.limitFirst && spec.limitLast) return bad("one limit at most");
    return Result<QueryParams>::success(std::move(spec));
}

}  // namespace platform::cloud
