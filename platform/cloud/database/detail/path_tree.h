#pragma once
// Values kept by database path (the server's listens, the client's views and synced locations), so that a change
// at one path visits only what sits on that path: its ancestors, itself and what lies below it. Not locked: the
// owner guards it with its own lock.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/database/path.h"

namespace platform::cloud {

template <class T>
class DatabasePathTree {
public:
    T* find(const DatabasePath& path) {
        Entry* entry = walk(path, false);
        return entry && entry->value ? &*entry->value : nullptr;
    }
    // Whether some value lies strictly below path (emptied branches are removed, so any branch holds one).
    bool hasBelow(const DatabasePath& path) const {
        const Entry* entry = walk(path);
        return entry && !entry->children.empty();
    }
    // The value at path, made when missing.
    T& at(const DatabasePath& path) {
        Entry* entry = walk(path, true);
        if (!entry->value) entry->value.emplace();
        return *entry->value;
    }
    // Removes the value at path and the branches it leaves empty.
    void erase(const DatabasePath& path) { eraseBelow(root_, path, 0); }

    // fn(depth, value) for the values at path's ancestors and at path itself, root first (depth: how many of
    // path's keys lead there); stops when fn answers false.
    template <class Fn>
    void forEachOnPath(const DatabasePath& path, Fn&& fn) {
        onPath(root_, path, fn);
    }
    template <class Fn>
    void forEachOnPath(const DatabasePath& path, Fn&& fn) const {
        onPath(root_, path, fn);
    }
    // fn(path, value) for the values strictly below path, each parent before its children.
    template <class Fn>
    void forEachBelow(const DatabasePath& path, Fn&& fn) {
        if (Entry* entry = walk(path, false)) below(*entry, path, fn);
    }
    template <class Fn>
    void forEachBelow(const DatabasePath& path, Fn&& fn) const {
        if (const Entry* entry = walk(path)) below(*entry, path, fn);
    }
    // forEachOnPath(path, on) without stopping, then forEachBelow(path, under), in one walk.
    template <class On, class Under>
    void forEachOnPathAndBelow(const DatabasePath& path, On&& on, Under&& under) {
        auto always = [&on](size_t depth, T& value) {
            on(depth, value);
            return true;
        };
        if (Entry* entry = onPath(root_, path, always)) below(*entry, path, under);
    }
    template <class On, class Under>
    void forEachOnPathAndBelow(const DatabasePath& path, On&& on, Under&& under) const {
        auto always = [&on](size_t depth, const T& value) {
            on(depth, value);
            return true;
        };
        if (const Entry* entry = onPath(root_, path, always)) below(*entry, path, under);
    }
    // fn(path, value) for every value, each parent before its children.
    template <class Fn>
    void forEachAll(Fn&& fn) {
        visit(root_, DatabasePath(), fn);
    }
    template <class Fn>
    void forEachAll(Fn&& fn) const {
        visit(root_, DatabasePath(), fn);
    }
    bool empty() const { return !root_.value && root_.children.empty(); }

private:
    struct Entry {
        std::optional<T> value;
        std::map<std::string, std::unique_ptr<Entry>> children;
    };

    Entry* walk(const DatabasePath& path, bool make) {
        Entry* entry = &root_;
        for (const auto& key : path.keys()) {
            auto it = entry->children.find(key);
            if (it == entry->children.end()) {
                if (!make) return nullptr;
                it = entry->children.emplace(key, std::make_unique<Entry>()).first;
            }
            entry = it->second.get();
        }
        return entry;
    }
    const Entry* walk(const DatabasePath& path) const {
        const Entry* entry = &root_;
        for (const auto& key : path.keys()) {
            auto it = entry->children.find(key);
            if (it == entry->children.end()) return nullptr;
            entry = it->second.get();
        }
        return entry;
    }
    // Entry is Entry or const Entry, for the const and non-const walks alike. Answers the entry at path, or null
    // when there is none or fn stopped the walk.
    template <class E, class Fn>
    static E* onPath(E& root, const DatabasePath& path, Fn& fn) {
        E* entry = &root;
        for (size_t depth = 0;; ++depth) {
            if (entry->value && !fn(depth, *entry->value)) return nullptr;
            if (depth == path.size()) return entry;
            auto it = entry->children.find(path.key(depth));
            if (it == entry->children.end()) return nullptr;
            entry = it->second.get();
        }
    }
    template <class E, class Fn>
    static void below(E& entry, const DatabasePath& path, Fn& fn) {
        for (auto& [key, child] : entry.children) visit(*child, path.child(key), fn);
    }
    template <class E, class Fn>
    static void visit(E& entry, const DatabasePath& path, Fn& fn) {
        if (entry.value) fn(path, *entry.value);
        for (auto& [key, child] : entry.children) visit(*child, path.child(key), fn);
    }
    // Answers whether entry is left empty.
    static bool eraseBelow(Entry& entry, const DatabasePath& path, size_t depth) {
        if (depth == path.size()) {
            entry.value.reset();
        } else if (auto it = entry.children.find(path.key(depth)); it != entry.children.end()) {
            if (eraseBelow(*it->second, path, depth + 1)) entry.children.erase(it);
        }
        return !entry.value && entry.children.empty();
    }

    Entry root_;
};

}  // namespace platform::cloud
