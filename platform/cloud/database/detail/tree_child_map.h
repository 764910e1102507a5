#pragma once
// The children of one database node: an immutable balanced tree sorted in the database's key order. Every change
// answers a new map that shares all untouched entries with the old one, so a write copies only its path
// (O(log n)) and old versions stay valid for whoever still holds them. Immutable, so safe on any thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::cloud {

class Node;
using NodePtr = std::shared_ptr<const Node>;

class TreeChildMap {
    struct Entry;
    using EntryPtr = std::shared_ptr<const Entry>;

public:
    TreeChildMap() = default;
    using Entries = std::vector<std::pair<std::string, NodePtr>>;
    // The map of entries in any order, built balanced in one pass after a sort (where a key comes twice, the
    // later entry wins, as with()). Far cheaper than adding a large node's children one by one.
    static TreeChildMap fromEntries(Entries entries);

    size_t size() const;
    bool empty() const { return root_ == nullptr; }
    // The child under key, or nullptr.
    const NodePtr* find(std::string_view key) const;

    // A map with key set to value (added or replaced).
    TreeChildMap with(const std::string& key, NodePtr value) const;
    // A map without key (the same map when it has no such key).
    TreeChildMap without(std::string_view key) const;

    // The nearest keys around key (which need not be present), in key order.
    std::optional<std::string> keyBefore(std::string_view key) const;
    std::optional<std::string> keyAfter(std::string_view key) const;
    std::optional<std::string> firstKey() const;
    std::optional<std::string> lastKey() const;

    // Whether both maps are the very same version (a cheap test that nothing changed).
    bool sameAs(const TreeChildMap& other) const { return root_ == other.root_; }

    // Walks the children in key order.
    class Iterator {
    public:
        bool done() const { return stack_.empty(); }
        const std::string& key() const;
        const NodePtr& value() const;
        void next();

    private:
        friend class TreeChildMap;
        void descendLeft(const Entry* entry);
        std::vector<const Entry*> stack_;
    };
    Iterator begin() const;

private:
    friend struct TreeChildMapOps;
    explicit TreeChildMap(EntryPtr root) : root_(std::move(root)) {}
    EntryPtr root_;
};

}  // namespace platform::cloud
