/*
 * Turns a write into a list of puts, each a path with its converted node, and applies, re-times or
 * measures such lists. One value goes through resolveSet; a multi-path update goes through
 * resolveUpdate or resolveShared, which convert its values and then pass all the puts through one
 * overlap check. The first error ends the work, so no partial list is returned. Because resolved
 * paths do not overlap, restamp can stop at the first put that contains a timestamp.
 */
#include "platform/cloud/database/detail/update.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"

namespace platform::cloud {

namespace {

// The value converted, with its placeholders' full paths (below at) added to timestamps when asked for.
Result<NodePtr> convertAt(const DatabasePath& at, const nlohmann::json& value, int64_t timestampMs,
                          std::vector<DatabasePath>* timestamps) {
    if (!timestamps) return Node::fromJson(value, timestampMs);
    // Paths come back relative to the value, so they are gathered apart and then prefixed: "t"
    // inside a value written at a/b is recorded as a/b/t.
    std::vector<DatabasePath> found;
    auto node = Node::fromJson(value, timestampMs, found);
    for (const auto& relative : found) timestamps->push_back(at.child(relative));
    return node;
}

Result<NodePuts> refuseUpdate(const std::string& why) {
    return Result<NodePuts>::failure(databaseError(DatabaseError::InvalidArgument, "Invalid update: " + why));
}

// The puts, unless two of their paths overlap (the later would undo part of the earlier).
Result<NodePuts> refusedIfOverlapping(NodePuts puts) {
    // Pointers are sorted in place of the puts, which keep the order they came in.
    std::vector<const DatabasePath*> paths;
    paths.reserve(puts.size());
    for (const auto& put : puts) paths.push_back(&put.first);
    std::sort(paths.begin(), paths.end(), [](const DatabasePath* a, const DatabasePath* b) { return *a < *b; });
    for (size_t i = 1; i < paths.size(); ++i) {
        // Comparing neighbours is enough as long as the path order puts a path's descendants
        // directly after it: any overlap then shows up in some adjacent pair.
        if (paths[i - 1]->contains(*paths[i])) {
            return refuseUpdate(paths[i - 1]->text() + " and " + paths[i]->text() + " overlap");
        }
    }
    return Result<NodePuts>::success(std::move(puts));
}

// Whether a comes before b as their texts do ("a/b-c" before "a/b/c"), the order of an update's object of
// paths; keys hold no "/" and none is empty, so a key's end reads as the "/" after it, or as the text's end.
bool beforeAsText(const DatabasePath& a, const DatabasePath& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const std::string& x = a.key(i);
        const std::string& y = b.key(i);
        size_t j = 0;
        while (j < x.size() && j < y.size() && x[j] == y[j]) ++j;
        if (j == x.size() && j == y.size()) continue;
        const auto at = [j](const DatabasePath& path, size_t key) -> int {
            const std::string& text = path.key(key);
            if (j < text.size()) return static_cast<unsigned char>(text[j]);
            // For "a/b-c" and "a/b/c" the second keys part after "b", where '-' (45) meets the '/'
            // (47) that follows the shorter key, so the first comes earlier. A path that ends
            // there gives -1 and sorts before any byte.
            return key + 1 < path.size() ? '/' : -1;
        };
        return at(a, i) < at(b, i);
    }
    // All shared keys were equal, so the shorter path is a prefix of the other and comes first.
    return a.size() < b.size();
}

}  // namespace

Result<NodePuts> resolveSet(const DatabasePath& path, const nlohmann::json& value, int64_t timestampMs,
                            std::vector<DatabasePath>* timestamps) {
    auto node = convertAt(path, value, timestampMs, timestamps);
    if (!node.ok()) return Result<NodePuts>::failure(*node.error);
    // A null value still makes a put; applying it removes what stands at the path.
    return Result<NodePuts>::success(NodePuts{{path, *node.value}});
}

Result<NodePuts> resolveUpdate(const DatabasePath& base, const nlohmann::json& children, int64_t timestampMs,
                               std::vector<DatabasePath>* timestamps) {
    if (!children.is_object()) return refuseUpdate("expected an object of paths and values");
    NodePuts puts;
    for (const auto& [relative, value] : children.items()) {
        auto child = DatabasePath::parse(relative);
        if (!child.ok()) return Result<NodePuts>::failure(*child.error);
        if (child.value->isRoot()) return refuseUpdate("an empty path");
        const DatabasePath full = base.child(*child.value);
        // The depth is measured on the joined path, since base and the relative path can each be
        // short enough and still be too deep together.
        if (full.size() > kMaxPathDepth) return refuseUpdate(full.text() + " is more than 32 keys deep");
        auto node = convertAt(full, value, timestampMs, timestamps);
        if (!node.ok()) return Result<NodePuts>::failure(*node.error);
        puts.emplace_back(full, *node.value);
    }
    return refusedIfOverlapping(std::move(puts));
}

Result<NodePuts> resolveShared(const std::vector<std::pair<DatabasePath, std::shared_ptr<const nlohmann::json>>>& shared,
                               int64_t timestampMs) {
    std::vector<const std::pair<DatabasePath, std::shared_ptr<const nlohmann::json>>*> ordered;
    ordered.reserve(shared.size());
    for (const auto& put : shared) ordered.push_back(&put);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return beforeAsText(a->first, b->first); });
    NodePuts puts;
    puts.reserve(shared.size());
    // Keyed by address, which is sound because shared holds every value alive throughout the call,
    // so no address can be reused for another value.
    std::map<const nlohmann::json*, NodePtr> converted;
    const DatabasePath* previous = nullptr;
    for (const auto* put : ordered) {
        const auto& [path, value] = *put;
        if (path.isRoot()) return refuseUpdate("an empty path");
        if (path.size() > kMaxPathDepth) return refuseUpdate(path.text() + " is more than 32 keys deep");
        for (size_t i = 0; i < path.size(); ++i) {
            // Paths sharing a prefix tend to be neighbours after the sort. With a/b followed by
            // a/c, "a" passed its check in the first path and only "c" is checked in the second.
            if (previous && i < previous->size() && previous->key(i) == path.key(i)) continue;
            if (auto error = validateKey(path.key(i))) return Result<NodePuts>::failure(*error);
        }
        previous = &path;
        if (!value) return refuseUpdate("no value at " + path.text());
        auto& node = converted[value.get()];
        // An empty pointer means not converted yet. A JSON null converts to the null node, which
        // is a real pointer, so it is cached like other values.
        if (!node) {
            auto made = Node::fromJson(*value, timestampMs);
            if (!made.ok()) return Result<NodePuts>::failure(*made.error);
            node = *made.value;
        }
        puts.emplace_back(path, node);
    }
    return refusedIfOverlapping(std::move(puts));
}

NodePuts restamp(const ResolvedWrite& resolved, int64_t timestampMs) {
    NodePuts puts = resolved.puts;
    if (resolved.timestamps.empty()) return puts;
    const NodePtr now = Node::integer(timestampMs);
    for (const auto& stamp : resolved.timestamps) {
        for (auto& [path, value] : puts) {
            if (!path.contains(stamp)) continue;
            // The walk starts below the put's own path: for a put at a/b and a stamp at a/b/t it
            // begins at index 2, "t". When the stamp is the put's path itself, nothing is left to
            // walk and the value becomes the timestamp node. Nodes are immutable, so the write in
            // resolved keeps its old times.
            value = nodeWithValueAt(value, stamp, now, path.size());
            break;
        }
    }
    return puts;
}

namespace {

// The bytes text takes inside a JSON string as the log stores it: a quote or backslash takes two, a control
// character two or six. Counting the raw bytes instead would let a text of control characters store six
// times what the limit admits.
size_t escapedSize(std::string_view text) {
    size_t size = 0;
    // Read as unsigned so that UTF-8 bytes from 0x80 up count one each; as signed chars they would
    // be negative and fall under the control characters.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') size += 2;
        else if (c < 0x20) size += 6;
        else size += 1;
    }
    return size;
}

// Adds the JSON size of node to total, stopping once total passes limit.
void writeSizeAddNode(const Node& node, size_t limit, size_t& total) {
    switch (node.kind()) {
    case Node::Kind::Null: total += 4; return;
    case Node::Kind::Boolean: total += 5; return;
    case Node::Kind::Integer:
    case Node::Kind::Double: total += 20; return;
    case Node::Kind::Text: total += escapedSize(node.textValue()) + 2; return;
    case Node::Kind::Object:
        total += 2;
        // The limit is tested again before each child, so a huge object is left soon after the
        // total passes it.
        for (auto child = node.children().begin(); !child.done() && total <= limit; child.next()) {
            // The 4 covers a key's two quotes, colon and comma. {"a":true} counts 2 for the
            // braces, 1 + 4 for the key and 5 for the boolean, 12 in all.
            total += escapedSize(child.key()) + 4;
            writeSizeAddNode(*child.value(), limit, total);
        }
        return;
    }
}

}  // namespace

size_t writeSizeBytes(const NodePuts& puts, size_t limit) {
    size_t total = 0;
    for (const auto& [path, value] : puts) {
        // Once past the limit the total is only a partial count, so a caller can rely on it being
        // over the limit but not on the amount.
        if (total > limit) break;
        total += path.text().size() + 4;
        writeSizeAddNode(*value, limit, total);
    }
    return total;
}

NodePtr applyPuts(NodePtr root, const NodePuts& puts) {
    // Each put works on the root left by the one before. An empty path replaces the root outright.
    for (const auto& [path, value] : puts) root = nodeWithValueAt(root, path, value);
    return root;
}

}  // namespace platform::cloud
