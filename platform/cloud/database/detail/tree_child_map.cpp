/*
 * Keeps children sorted by compareKeys in a height-balanced binary tree whose entries are not
 * altered once they are in it. with() and without() make new entries along the path to the key,
 * and where a rotation needs them, and share the rest with the map they started from, which keeps
 * its contents. Lookups and steps to a neighbouring key walk down a single path, while an Iterator
 * goes through the whole map in key order with a stack of entries.
 */
#include "platform/cloud/database/detail/tree_child_map.h"

#include <algorithm>

#include "platform/cloud/database/detail/key_order.h"
#include "platform/foundation/work_count.h"

namespace platform::cloud {

// height and count cover the entry and everything below it: 1 and 1 for a leaf, with an absent
// side counting 0. make() works them out from the two sides, so entries have to be built through
// it for balance and size() to hold.
struct TreeChildMap::Entry {
    std::string key;
    NodePtr value;
    EntryPtr left;
    EntryPtr right;
    int height = 1;
    size_t count = 1;
};

namespace {

template <class E>
int heightOf(const std::shared_ptr<const E>& entry) {
    return entry ? entry->height : 0;
}
template <class E>
size_t countOf(const std::shared_ptr<const E>& entry) {
    return entry ? entry->count : 0;
}

}  // namespace

// AVL helpers on immutable entries: each answers a new entry and never changes an old one.
struct TreeChildMapOps {
    using E = TreeChildMap::Entry;
    using P = std::shared_ptr<const E>;
    using Entries = TreeChildMap::Entries;

    static P make(std::string key, NodePtr value, P left, P right) {
        auto entry = std::make_shared<E>();
        // Height and count are read before left and right are moved from below; afterwards both
        // would be null and count as 0.
        entry->height = 1 + std::max(heightOf(left), heightOf(right));
        entry->count = 1 + countOf(left) + countOf(right);
        entry->key = std::move(key);
        entry->value = std::move(value);
        entry->left = std::move(left);
        entry->right = std::move(right);
        return entry;
    }
    // Needs a left side, which balanced() ensures by calling it only when the left is the higher
    // one. The keys in pivot.right lie between pivot and top, so they move to the left of the new
    // top entry.
    static P rotateRight(const E& top) {
        const E& pivot = *top.left;
        return make(pivot.key, pivot.value, pivot.left, make(top.key, top.value, pivot.right, top.right));
    }
    static P rotateLeft(const E& top) {
        const E& pivot = *top.right;
        return make(pivot.key, pivot.value, make(top.key, top.value, top.left, pivot.left), pivot.right);
    }
    // Builds an entry from parts whose heights differ by at most two, restoring the balance.
    static P balanced(std::string key, NodePtr value, P left, P right) {
        const int diff = heightOf(left) - heightOf(right);
        if (diff > 1) {
            // If the inner side is the higher one, a single rotation would only move the excess
            // across. With left's sides at 1 and 2 and right at 1, it would leave 1 against 3;
            // turning left outward first gives 2 and 2.
            if (heightOf(left->left) < heightOf(left->right)) left = rotateLeft(*left);
            return rotateRight(*make(std::move(key), std::move(value), std::move(left), std::move(right)));
        }
        if (diff < -1) {
            if (heightOf(right->right) < heightOf(right->left)) right = rotateRight(*right);
            return rotateLeft(*make(std::move(key), std::move(value), std::move(left), std::move(right)));
        }
        return make(std::move(key), std::move(value), std::move(left), std::move(right));
    }
    // The balanced tree of sorted[begin, end): the middle entry on top, each half below it, so the heights of
    // any two siblings differ by at most one.
    static P build(Entries& sorted, size_t begin, size_t end) {
        if (begin == end) return nullptr;
        // Four entries put index 2 on top, with two on its left and one on its right: heights 2
        // and 1. The entries are moved out, so sorted is used up afterwards.
        const size_t middle = begin + (end - begin) / 2;
        P left = build(sorted, begin, middle);
        P right = build(sorted, middle + 1, end);
        return make(std::move(sorted[middle].first), std::move(sorted[middle].second), std::move(left), std::move(right));
    }
    static P insert(const P& entry, const std::string& key, const NodePtr& value) {
        if (!entry) return make(key, value, nullptr, nullptr);
        const auto order = compareKeys(key, entry->key);
        // A key already present gets a new entry with the same two sides; no height changes, so
        // nothing needs balancing on the way up.
        if (order == 0) return make(entry->key, value, entry->left, entry->right);
        // One insertion raises a side by at most one level, so the two sides differ by at most
        // two, as balanced() requires.
        if (order < 0) return balanced(entry->key, entry->value, insert(entry->left, key, value), entry->right);
        return balanced(entry->key, entry->value, entry->left, insert(entry->right, key, value));
    }
    // Removes the smallest entry of a non-empty tree, handing it out through smallest.
    static P removeFirst(const P& entry, P& smallest) {
        if (!entry->left) {
            smallest = entry;
            // The smallest entry has no left side, so its right side can take its place as it is.
            return entry->right;
        }
        return balanced(entry->key, entry->value, removeFirst(entry->left, smallest), entry->right);
    }
    static P remove(const P& entry, std::string_view key, bool& removed) {
        if (!entry) return nullptr;
        const auto order = compareKeys(key, entry->key);
        if (order < 0) {
            P left = remove(entry->left, key, removed);
            // When the key was not found below, the original entry is handed back and nothing on
            // the path is copied.
            return removed ? balanced(entry->key, entry->value, std::move(left), entry->right) : entry;
        }
        if (order > 0) {
            P right = remove(entry->right, key, removed);
            return removed ? balanced(entry->key, entry->value, entry->left, std::move(right)) : entry;
        }
        removed = true;
        if (!entry->left) return entry->right;
        if (!entry->right) return entry->left;
        P successor;
        // With both sides present, the smallest key of the right side takes the removed place,
        // which keeps the order. This is a statement of its own because successor must be set
        // before the next line reads it.
        P right = removeFirst(entry->right, successor);
        return balanced(successor->key, successor->value, entry->left, std::move(right));
    }
};

TreeChildMap TreeChildMap::fromEntries(Entries entries) {
    // The sort has to be stable: entries with one key keep the order they were given in, so the
    // last one given ends its run.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return compareKeys(a.first, b.first) < 0; });
    // Of entries with one key, the last stands: moved onto the first of its run, the rest dropped.
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // For a=1, a=2, b=3, the first a is kept, the second only hands it the value 2, and b
        // moves from index 2 to 1, leaving kept at 2.
        if (kept > 0 && compareKeys(entries[kept - 1].first, entries[i].first) == 0) {
            entries[kept - 1].second = std::move(entries[i].second);
        } else if (kept++ != i) {
            entries[kept - 1] = std::move(entries[i]);
        }
    }
    entries.resize(kept);
    return TreeChildMap(TreeChildMapOps::build(entries, 0, entries.size()));
}

size_t TreeChildMap::size() const { return countOf(root_); }

const NodePtr* TreeChildMap::find(std::string_view key) const {
    const Entry* entry = root_.get();
    while (entry) {
        const auto order = compareKeys(key, entry->key);
        // Points into the entry itself, so it holds only as long as some map still shares that
        // entry.
        if (order == 0) return &entry->value;
        entry = order < 0 ? entry->left.get() : entry->right.get();
    }
    return nullptr;
}

TreeChildMap TreeChildMap::with(const std::string& key, NodePtr value) const {
    return TreeChildMap(TreeChildMapOps::insert(root_, key, value));
}

TreeChildMap TreeChildMap::without(std::string_view key) const {
    bool removed = false;
    EntryPtr root = TreeChildMapOps::remove(root_, key, removed);
    return removed ? TreeChildMap(std::move(root)) : *this;
}

// The key itself need not be present. Each smaller entry met is the best so far, and going right
// from it looks for a closer one: among a, c, e, the key before d is c, and before a there is
// none.
std::optional<std::string> TreeChildMap::keyBefore(std::string_view key) const {
    countWork(Work::ChildrenStepped);
    const Entry* best = nullptr;
    for (const Entry* entry = root_.get(); entry;) {
        if (compareKeys(entry->key, key) < 0) {
            best = entry;
            entry = entry->right.get();
        } else {
            entry = entry->left.get();
        }
    }
    return best ? std::optional<std::string>(best->key) : std::nullopt;
}

// The mirror of keyBefore(): strictly greater, so passing in each answer in turn steps through the
// keys without repeating one.
std::optional<std::string> TreeChildMap::keyAfter(std::string_view key) const {
    countWork(Work::ChildrenStepped);
    const Entry* best = nullptr;
    for (const Entry* entry = root_.get(); entry;) {
        if (compareKeys(entry->key, key) > 0) {
            best = entry;
            entry = entry->left.get();
        } else {
            entry = entry->right.get();
        }
    }
    return best ? std::optional<std::string>(best->key) : std::nullopt;
}

std::optional<std::string> TreeChildMap::firstKey() const {
    const Entry* entry = root_.get();
    if (!entry) return std::nullopt;
    while (entry->left) entry = entry->left.get();
    return entry->key;
}

std::optional<std::string> TreeChildMap::lastKey() const {
    const Entry* entry = root_.get();
    if (!entry) return std::nullopt;
    while (entry->right) entry = entry->right.get();
    return entry->key;
}

TreeChildMap::Iterator TreeChildMap::begin() const {
    Iterator it;
    it.descendLeft(root_.get());
    return it;
}

// The top of the stack is the current entry, and those beneath it are still to come, as their left
// sides are being walked. An empty stack is the end, where key(), value() and next() must not be
// called. The pointers own nothing, so the entries must be kept alive by a map.
void TreeChildMap::Iterator::descendLeft(const Entry* entry) {
    for (; entry; entry = entry->left.get()) stack_.push_back(entry);
}

const std::string& TreeChildMap::Iterator::key() const { return stack_.back()->key; }
const NodePtr& TreeChildMap::Iterator::value() const { return stack_.back()->value; }

void TreeChildMap::Iterator::next() {
    countWork(Work::ChildrenStepped);
    const Entry* entry = stack_.back();
    stack_.pop_back();
    // With c on top of a and e, the stack starts as c, a. Leaving a uncovers c, and leaving c
    // pushes e from its right side.
    descendLeft(entry->right.get());
}

}  // namespace platform::cloud
