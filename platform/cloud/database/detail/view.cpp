#include "platform/cloud/database/detail/view.h"

#include <algorithm>
#include <iterator>

#include "platform/cloud/database/detail/key_order.h"

namespace platform::cloud {

DatabaseView::DatabaseView(QueryParams spec)
    : spec_(std::move(spec)), node_(Node::null()), range_(QueryEntryLess{&spec_}), split_(range_.end()) {}

void DatabaseView::start(const NodePtr& node) {
    node_ = node;
    started_ = true;
    admitting_ = false;
    windowNode_.reset();
    rebuild();
}

void DatabaseView::stop() {
    started_ = false;
    admitting_ = false;
    windowNode_.reset();
    node_ = Node::null();
    range_.clear();
    split_ = range_.end();
}

void DatabaseView::rebuild() {
    range_.clear();
    split_ = range_.end();
    if (!indexed()) return;
    for (auto it = node_->children().begin(); !it.done(); it.next()) {
        QueryEntry entry = spec_.entry(it.key(), it.value());
        if (spec_.inRange(entry)) range_.insert(std::move(entry));
    }
    if (spec_.limitFirst) {
        split_ = std::next(range_.begin(), static_cast<ptrdiff_t>(std::min(*spec_.limitFirst, range_.size())));
    } else if (spec_.limitLast) {
        split_ = std::prev(range_.end(), static_cast<ptrdiff_t>(std::min(*spec_.limitLast, range_.size())));
    }
}

bool DatabaseView::inWindow(Index::const_iterator it) const {
    if (spec_.limitFirst) return split_ == range_.end() || spec_.less(*it, *split_);
    return split_ != range_.end() && !spec_.less(*it, *split_);
}

std::vector<ViewEvent> DatabaseView::currentEvents() const {
    std::vector<ViewEvent> events;
    std::optional<std::string> previous;
    auto add = [&](const std::string& key) {
        events.push_back({DatabaseEventType::ChildAdded, key, node_->child(key), previous});
        previous = key;
    };
    if (indexed()) {
        const auto from = spec_.limitLast ? split_ : range_.begin();
        const auto to = spec_.limitFirst ? split_ : range_.end();
        for (auto it = from; it != to; ++it) add(it->key);
    } else {
        for (auto it = node_->children().begin(); !it.done(); it.next()) add(it.key());
    }
    events.push_back({DatabaseEventType::Value, std::string(), shownNode(), std::nullopt});
    return events;
}

NodePtr DatabaseView::shownNode() const {
    if (!admitting_) return node_;
    if (!windowNode_) {
        NodePtr built = Node::null();
        for (const auto& entry : range_) built = built->withChild(entry.key, node_->child(entry.key));
        windowNode_ = std::move(built);
    }
    return windowNode_;
}

void DatabaseView::updateWindowNode(const std::vector<Moved>& moved) {
    for (const auto& [key, before, after] : moved) {
        const bool inRange = !after->isNull() && range_.contains(spec_.probe(*key, after));
        windowNode_ = windowNode_->withChild(*key, inRange ? after : Node::null());
    }
}

void DatabaseView::mark(Changes& changes, const std::string& key, bool in) {
    for (auto& [known, membership] : changes) {
        if (known == key) {
            membership.is = in;
            return;
        }
    }
    changes.emplace_back(key, Membership{!in, in});  // marks come only with a change, so before it the key was the other way
}

void DatabaseView::removeEntry(Index::const_iterator at, Changes& changes) {
    if (!limited()) {
        mark(changes, at->key, false);
        range_.erase(at);
        return;
    }
    if (!inWindow(at)) {
        const bool wasSplit = at == split_;  // the child just past a limitFirst window: the window now ends before the next
        const auto after = range_.erase(at);
        if (wasSplit) split_ = after;
        return;
    }
    mark(changes, at->key, false);
    if (spec_.limitFirst) {
        range_.erase(at);
        // The child next in line, just past the window, moves in.
        if (split_ != range_.end()) {
            mark(changes, split_->key, true);
            ++split_;
        }
        return;
    }
    // The child just before the window moves in; with none, the window starts after the child that left.
    const auto candidate = split_ == range_.begin() ? range_.end() : std::prev(split_);
    const bool wasSplit = at == split_;
    const auto after = range_.erase(at);
    if (candidate != range_.end()) {
        split_ = candidate;
        mark(changes, candidate->key, true);
    } else if (wasSplit) {
        split_ = after;
    }
}

void DatabaseView::insertEntry(QueryEntry added, Changes& changes) {
    const size_t before = range_.size();
    const auto at = range_.insert(std::move(added)).first;
    if (!limited()) {
        mark(changes, at->key, true);
        return;
    }
    const size_t limit = spec_.limitFirst ? *spec_.limitFirst : *spec_.limitLast;
    if (spec_.limitFirst) {
        if (split_ != range_.end() && !spec_.less(*at, *split_)) return;  // past the window
        if (before < limit) {  // the window holds the whole range: the entry joins it
            mark(changes, at->key, true);
            return;
        }
        // A full window: the entry joins when it sorts before its last child, which it pushes out.
        --split_;
        if (split_ == at) return;
        mark(changes, split_->key, false);
        mark(changes, at->key, true);
        return;
    }
    if (before < limit) {
        split_ = range_.begin();
        mark(changes, at->key, true);
        return;
    }
    // A full window: the entry joins when it sorts after its first child, which it pushes out.
    if (spec_.less(*at, *split_)) return;
    mark(changes, split_->key, false);
    ++split_;
    mark(changes, at->key, true);
}

bool DatabaseView::shown(const std::string& key) const {
    const NodePtr child = node_->child(key);
    if (child->isNull()) return false;
    if (!indexed()) return true;
    const auto it = range_.find(spec_.probe(key, child));
    return it != range_.end() && (!limited() || inWindow(it));
}

std::optional<std::string> DatabaseView::previousKey(const std::string& key, const NodePtr& child) const {
    if (!indexed()) return node_->children().keyBefore(key);
    const auto it = range_.find(spec_.probe(key, child));
    if (it == range_.end() || (limited() && !inWindow(it))) return std::nullopt;
    if (it == range_.begin() || (spec_.limitLast && it == split_)) return std::nullopt;
    return std::prev(it)->key;
}

std::vector<std::string> DatabaseView::inOrder(std::vector<std::string> keys) const {
    std::sort(keys.begin(), keys.end(), [this](const std::string& a, const std::string& b) {
        if (!indexed()) return compareKeys(a, b) < 0;
        const QueryEntryProbe left = spec_.probe(a, node_->child(a));
        const QueryEntryProbe right = spec_.probe(b, node_->child(b));
        return spec_.less(left.sortValue.get(), left.key, right.sortValue.get(), right.key);
    });
    return keys;
}

std::vector<ViewEvent> DatabaseView::update(const NodePtr& node, const std::set<std::string>* keys, const Admission* admit,
                                           bool value) {
    const NodePtr old = node_;
    const bool wasAdmitting = admitting_;
    std::set<std::string> all;
    if (!keys) {
        // While admitting, what was shown is range_, not the whole of the old location.
        if (wasAdmitting) {
            for (const auto& entry : range_) all.insert(entry.key);
        } else {
            for (auto it = old->children().begin(); !it.done(); it.next()) all.insert(it.key());
        }
        for (auto it = node->children().begin(); !it.done(); it.next()) all.insert(it.key());
    }
    const std::set<std::string>& candidates = keys ? *keys : all;
    Changes changes;
    changes.reserve(4);  // a child in, one out, and the limit's push
    std::vector<Moved> moved;
    moved.reserve(candidates.size());
    for (const auto& key : candidates) {
        // A child counts as it was shown before and may be shown now: an old child outside range_ was not
        // admitted (or out of range, which shows the same), a new one refused by admit is absent.
        NodePtr before = old->child(key);
        Index::const_iterator at = range_.end();
        if (indexed() && !before->isNull()) at = range_.find(spec_.probe(key, before));
        if (indexed() && wasAdmitting && at == range_.end()) before = Node::null();
        NodePtr after = admit && !(*admit)(key) ? Node::null() : node->child(key);
        if (Node::equal(before, after)) continue;
        if (indexed()) {
            if (at != range_.end()) removeEntry(at, changes);
            if (!after->isNull()) {
                QueryEntry entry = spec_.entry(key, after);
                if (spec_.inRange(entry)) insertEntry(std::move(entry), changes);
            }
        } else if (before->isNull() != after->isNull()) {
            changes.emplace_back(key, Membership{!before->isNull(), !after->isNull()});
        }
        moved.push_back({&key, std::move(before), std::move(after)});
    }
    node_ = node;
    admitting_ = admit != nullptr;
    if (!admitting_ || !value || !wasAdmitting || !keys) {
        windowNode_.reset();
    } else if (windowNode_) {
        updateWindowNode(moved);
    }

    // The values of the children the change moved are at hand; others (moved by the limit) are looked up.
    auto valueOf = [&](const std::string& key, bool now) {
        for (const auto& child : moved) {
            if (*child.key == key) return now ? child.after : child.before;
        }
        return now ? node->child(key) : old->child(key);
    };
    // Removals go out in key order, as they always have.
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ViewEvent> events;
    events.reserve(changes.size() + moved.size() + 1);
    std::vector<std::string> added;
    for (const auto& [key, membership] : changes) {
        if (membership.was && !membership.is) events.push_back({DatabaseEventType::ChildRemoved, key, valueOf(key, false), std::nullopt});
        if (!membership.was && membership.is) added.push_back(key);
    }
    for (const auto& key : inOrder(std::move(added))) {
        NodePtr child = valueOf(key, true);
        auto previous = previousKey(key, child);
        events.push_back({DatabaseEventType::ChildAdded, key, std::move(child), std::move(previous)});
    }
    std::vector<std::string> stayed;
    for (const auto& child : moved) {
        auto it = std::find_if(changes.begin(), changes.end(), [&](const auto& change) { return change.first == *child.key; });
        if (it != changes.end() ? (it->second.was && it->second.is) : shown(*child.key)) stayed.push_back(*child.key);
    }
    for (const auto& key : inOrder(std::move(stayed))) {
        NodePtr child = valueOf(key, true);
        auto previous = previousKey(key, child);
        events.push_back({DatabaseEventType::ChildChanged, key, std::move(child), std::move(previous)});
    }
    const bool valueChanged = spec_.filtered() ? !events.empty() : !Node::equal(old, node);
    if (value && valueChanged) events.push_back({DatabaseEventType::Value, std::string(), shownNode(), std::nullopt});
    return events;
}

}  // namespace platform::cloud
