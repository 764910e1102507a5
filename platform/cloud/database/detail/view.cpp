#include "platform/cloud/database/detail/view.h"

#include <algorithm>

#include "platform/cloud/database/detail/key_order.h"

namespace platform::cloud {

DatabaseView::DatabaseView(QueryParams spec)
    : spec_(std::move(spec)), node_(Node::null()), range_(QueryEntryLess{&spec_}), window_(QueryEntryLess{&spec_}) {}

void DatabaseView::start(const NodePtr& node) {
    node_ = node;
    started_ = true;
    rebuild();
}

void DatabaseView::stop() {
    started_ = false;
    node_ = Node::null();
    range_.clear();
    window_.clear();
}

void DatabaseView::rebuild() {
    range_.clear();
    window_.clear();
    if (!indexed()) return;
    for (auto it = node_->children().begin(); !it.done(); it.next()) {
        QueryEntry entry = spec_.entry(it.key(), it.value());
        if (spec_.inRange(entry)) range_.insert(std::move(entry));
    }
    if (spec_.limitFirst) {
        for (auto it = range_.begin(); it != range_.end() && window_.size() < *spec_.limitFirst; ++it) window_.insert(*it);
    } else if (spec_.limitLast) {
        for (auto it = range_.rbegin(); it != range_.rend() && window_.size() < *spec_.limitLast; ++it) window_.insert(*it);
    }
}

std::vector<ViewEvent> DatabaseView::currentEvents() const {
    std::vector<ViewEvent> events;
    std::optional<std::string> previous;
    auto add = [&](const std::string& key) {
        events.push_back({DatabaseEventType::ChildAdded, key, node_->child(key), previous});
        previous = key;
    };
    if (indexed()) {
        for (const auto& entry : limited() ? window_ : range_) add(entry.key);
    } else {
        for (auto it = node_->children().begin(); !it.done(); it.next()) add(it.key());
    }
    events.push_back({DatabaseEventType::Value, std::string(), node_, std::nullopt});
    return events;
}

void DatabaseView::mark(std::map<std::string, Membership>& changes, const std::string& key, bool in) const {
    auto [it, first] = changes.try_emplace(key);
    if (first) it->second.was = !in;  // marks come only with a change, so before it the key was the other way
    it->second.is = in;
}

void DatabaseView::removeEntry(Index::const_iterator at, std::map<std::string, Membership>& changes) {
    if (!limited()) {
        mark(changes, at->key, false);
        range_.erase(at);
        return;
    }
    // The window is searched before the range lets go of the entry it searches with.
    const auto shownAt = window_.find(*at);
    const bool wasShown = shownAt != window_.end();
    if (wasShown) {
        mark(changes, at->key, false);
        window_.erase(shownAt);
    }
    range_.erase(at);
    if (!wasShown) return;
    // The child next in line, just outside the window, moves in.
    Index::const_iterator candidate = range_.end();
    if (spec_.limitFirst) {
        candidate = window_.empty() ? range_.begin() : range_.upper_bound(*window_.rbegin());
    } else if (!range_.empty()) {
        auto bound = window_.empty() ? range_.end() : range_.lower_bound(*window_.begin());
        if (bound != range_.begin()) candidate = std::prev(bound);
    }
    if (candidate != range_.end()) {
        window_.insert(*candidate);
        mark(changes, candidate->key, true);
    }
}

void DatabaseView::insertEntry(QueryEntry added, std::map<std::string, Membership>& changes) {
    const QueryEntry& entry = *range_.insert(std::move(added)).first;
    if (!limited()) {
        mark(changes, entry.key, true);
        return;
    }
    const size_t limit = spec_.limitFirst ? *spec_.limitFirst : *spec_.limitLast;
    if (window_.size() < limit) {  // the window holds the whole range: the entry joins it
        window_.insert(entry);
        mark(changes, entry.key, true);
        return;
    }
    // A full window: the entry joins when it sorts inside, pushing out the child at the far end.
    const auto edge = spec_.limitFirst ? std::prev(window_.end()) : window_.begin();
    const bool inside = spec_.limitFirst ? spec_.less(entry, *edge) : spec_.less(*edge, entry);
    if (!inside) return;
    mark(changes, edge->key, false);
    window_.erase(edge);
    window_.insert(entry);
    mark(changes, entry.key, true);
}

bool DatabaseView::shown(const std::string& key) const {
    const NodePtr child = node_->child(key);
    if (child->isNull()) return false;
    if (!indexed()) return true;
    return (limited() ? window_ : range_).contains(spec_.entry(key, child));
}

std::optional<std::string> DatabaseView::previousKey(const std::string& key) const {
    if (!indexed()) return node_->children().keyBefore(key);
    const Index& shownSet = limited() ? window_ : range_;
    auto it = shownSet.find(spec_.entry(key, node_->child(key)));
    if (it == shownSet.end() || it == shownSet.begin()) return std::nullopt;
    return std::prev(it)->key;
}

std::vector<std::string> DatabaseView::inOrder(std::vector<std::string> keys) const {
    std::sort(keys.begin(), keys.end(), [this](const std::string& a, const std::string& b) {
        if (!indexed()) return compareKeys(a, b) < 0;
        return spec_.less(spec_.entry(a, node_->child(a)), spec_.entry(b, node_->child(b)));
    });
    return keys;
}

std::vector<ViewEvent> DatabaseView::update(const NodePtr& node, const std::set<std::string>* keys) {
    const NodePtr old = node_;
    std::set<std::string> all;
    if (!keys) {
        for (auto it = old->children().begin(); !it.done(); it.next()) all.insert(it.key());
        for (auto it = node->children().begin(); !it.done(); it.next()) all.insert(it.key());
    }
    const std::set<std::string>& candidates = keys ? *keys : all;
    std::map<std::string, Membership> changes;
    std::vector<const std::string*> changed;  // into candidates
    for (const auto& key : candidates) {
        const NodePtr before = old->child(key);
        const NodePtr after = node->child(key);
        if (Node::equal(before, after)) continue;
        changed.push_back(&key);
        if (indexed()) {
            if (!before->isNull()) {
                const auto at = range_.find(spec_.entry(key, before));
                if (at != range_.end()) removeEntry(at, changes);
            }
            if (!after->isNull()) {
                QueryEntry entry = spec_.entry(key, after);
                if (spec_.inRange(entry)) insertEntry(std::move(entry), changes);
            }
        } else if (before->isNull() != after->isNull()) {
            changes[key] = Membership{!before->isNull(), !after->isNull()};
        }
    }
    node_ = node;

    std::vector<ViewEvent> events;
    std::vector<std::string> added;
    for (const auto& [key, membership] : changes) {
        if (membership.was && !membership.is) events.push_back({DatabaseEventType::ChildRemoved, key, old->child(key), std::nullopt});
        if (!membership.was && membership.is) added.push_back(key);
    }
    for (const auto& key : inOrder(std::move(added))) {
        events.push_back({DatabaseEventType::ChildAdded, key, node->child(key), previousKey(key)});
    }
    std::vector<std::string> stayed;
    for (const std::string* key : changed) {
        auto it = changes.find(*key);
        if (it != changes.end() ? (it->second.was && it->second.is) : shown(*key)) stayed.push_back(*key);
    }
    for (const auto& key : inOrder(std::move(stayed))) {
        events.push_back({DatabaseEventType::ChildChanged, key, node->child(key), previousKey(key)});
    }
    const bool valueChanged = spec_.filtered() ? !events.empty() : !Node::equal(old, node);
    if (valueChanged) events.push_back({DatabaseEventType::Value, std::string(), node, std::nullopt});
    return events;
}

}  // namespace platform::cloud
