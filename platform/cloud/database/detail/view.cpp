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
    byKey_.clear();
    range_.clear();
    split_ = range_.end();
}

void DatabaseView::rebuild() {
    byKey_.clear();
    range_.clear();
    split_ = range_.end();
    if (!indexed()) return;
    for (auto it = node_->children().begin(); !it.done(); it.next()) {
        QueryEntry entry = spec_.entry(it.key(), it.value());
        if (spec_.inRange(entry)) add(std::move(entry), it.value());
    }
    if (spec_.limitFirst) {
        split_ = std::next(range_.begin(), static_cast<ptrdiff_t>(std::min(*spec_.limitFirst, range_.size())));
    } else if (spec_.limitLast) {
        split_ = std::prev(range_.end(), static_cast<ptrdiff_t>(std::min(*spec_.limitLast, range_.size())));
    }
}

DatabaseView::Index::const_iterator DatabaseView::find(std::string_view key) const {
    const auto it = byKey_.find(key);
    return it == byKey_.end() ? range_.end() : it->second;
}

DatabaseView::Index::const_iterator DatabaseView::add(QueryEntry entry, NodePtr value) {
    const auto at = range_.emplace(std::move(entry), std::move(value)).first;
    byKey_.emplace(at->first.key, at);
    return at;
}

DatabaseView::Index::const_iterator DatabaseView::erase(Index::const_iterator at) {
    byKey_.erase(at->first.key);
    return range_.erase(at);
}

bool DatabaseView::inWindow(Index::const_iterator it) const {
    if (spec_.limitFirst) return split_ == range_.end() || spec_.less(it->first, split_->first);
    return split_ != range_.end() && !spec_.less(it->first, split_->first);
}

std::vector<ViewEvent> DatabaseView::currentEvents() const {
    std::vector<ViewEvent> events;
    std::optional<std::string> previous;
    auto shownChild = [&](const std::string& key, const NodePtr& child) {
        events.push_back({DatabaseEventType::ChildAdded, key, child, previous});
        previous = key;
    };
    if (indexed()) {
        const auto from = spec_.limitLast ? split_ : range_.begin();
        const auto to = spec_.limitFirst ? split_ : range_.end();
        for (auto it = from; it != to; ++it) shownChild(it->first.key, it->second);
    } else {
        for (auto it = node_->children().begin(); !it.done(); it.next()) shownChild(it.key(), it.value());
    }
    events.push_back({DatabaseEventType::Value, std::string(), shownNode(), std::nullopt});
    return events;
}

NodePtr DatabaseView::shownNode() const {
    if (!admitting_) return node_;
    if (!windowNode_) {
        NodePtr built = Node::null();
        for (const auto& [entry, child] : range_) built = built->withChild(entry.key, child);
        windowNode_ = std::move(built);
    }
    return windowNode_;
}

void DatabaseView::updateWindowNode(const std::vector<Moved>& moved) {
    for (const auto& [key, before, after] : moved) {
        const bool inRange = !after->isNull() && find(key) != range_.end();
        windowNode_ = windowNode_->withChild(std::string(key), inRange ? after : Node::null());
    }
}

void DatabaseView::mark(Changes& changes, std::string_view key, bool in) {
    for (auto& [known, membership] : changes) {
        if (known == key) {
            membership.is = in;
            return;
        }
    }
    changes.emplace_back(key, Membership{!in, in});  // marks come only with a change, so before it the key was the other way
}

void DatabaseView::removeEntry(Index::const_iterator at, std::string_view key, Changes& changes) {
    // The limit may have marked this child earlier in the update, under the key of the entry about to go (a child
    // it pushed out of the window, now leaving the range too): the mark takes the change's own key, which lasts.
    for (auto& change : changes) {
        if (change.first == key) change.first = key;
    }
    if (!limited()) {
        mark(changes, key, false);
        erase(at);
        return;
    }
    if (!inWindow(at)) {
        const bool wasSplit = at == split_;  // the child just past a limitFirst window: the window now ends before the next
        const auto after = erase(at);
        if (wasSplit) split_ = after;
        return;
    }
    mark(changes, key, false);
    if (spec_.limitFirst) {
        erase(at);
        // The child next in line, just past the window, moves in.
        if (split_ != range_.end()) {
            mark(changes, split_->first.key, true);
            ++split_;
        }
        return;
    }
    // The child just before the window moves in; with none, the window starts after the child that left.
    const auto candidate = split_ == range_.begin() ? range_.end() : std::prev(split_);
    const bool wasSplit = at == split_;
    const auto after = erase(at);
    if (candidate != range_.end()) {
        split_ = candidate;
        mark(changes, candidate->first.key, true);
    } else if (wasSplit) {
        split_ = after;
    }
}

void DatabaseView::insertEntry(QueryEntry added, NodePtr value, Changes& changes) {
    const size_t before = range_.size();
    const auto at = add(std::move(added), std::move(value));
    const std::string_view key = at->first.key;
    if (!limited()) {
        mark(changes, key, true);
        return;
    }
    const size_t limit = spec_.limitFirst ? *spec_.limitFirst : *spec_.limitLast;
    if (spec_.limitFirst) {
        if (split_ != range_.end() && !spec_.less(at->first, split_->first)) return;  // past the window
        if (before < limit) {  // the window holds the whole range: the entry joins it
            mark(changes, key, true);
            return;
        }
        // A full window: the entry joins when it sorts before its last child, which it pushes out.
        --split_;
        if (split_ == at) return;
        mark(changes, split_->first.key, false);
        mark(changes, key, true);
        return;
    }
    if (before < limit) {
        split_ = range_.begin();
        mark(changes, key, true);
        return;
    }
    // A full window: the entry joins when it sorts after its first child, which it pushes out.
    if (spec_.less(at->first, split_->first)) return;
    mark(changes, split_->first.key, false);
    ++split_;
    mark(changes, key, true);
}

bool DatabaseView::valueChanged(const NodePtr& old, const NodePtr& node, const std::vector<ViewEvent>& events) const {
    if (spec_.filtered()) return !events.empty();
    // Every child whose shown value changed is in moved_: comparing the whole location instead would walk
    // every child at every change of one. Only a location that is a value itself has no children to tell.
    if (!moved_.empty()) return true;
    return !old->isObject() && !node->isObject() && !Node::equal(old, node);
}

bool DatabaseView::shown(std::string_view key) const {
    if (!indexed()) return !node_->child(key)->isNull();
    const auto it = find(key);
    return it != range_.end() && (!limited() || inWindow(it));
}

std::optional<std::string> DatabaseView::previousKey(std::string_view key) const {
    if (!indexed()) return node_->children().keyBefore(key);
    const auto it = find(key);
    if (it == range_.end() || (limited() && !inWindow(it))) return std::nullopt;
    if (it == range_.begin() || (spec_.limitLast && it == split_)) return std::nullopt;
    return std::prev(it)->first.key;
}

bool DatabaseView::precedes(std::string_view a, std::string_view b) const {
    // A shown child of an indexed view is in range_, where it sorts as the query orders it.
    return indexed() ? spec_.less(find(a)->first, find(b)->first) : compareKeys(a, b) < 0;
}

void DatabaseView::inOrder(std::vector<std::string_view>& keys) const {
    if (keys.size() < 2) return;
    std::sort(keys.begin(), keys.end(), [this](std::string_view a, std::string_view b) { return precedes(a, b); });
}

std::vector<ViewEvent> DatabaseView::update(const NodePtr& node, const Keys* keys, const Admission* admit, bool value) {
    const NodePtr old = node_;
    const bool wasAdmitting = admitting_;
    // Without keys every child shown before or present now is a candidate.
    std::vector<std::string> every;
    Keys all;
    if (!keys) {
        // While admitting, what was shown is range_, not the whole of the old location.
        if (wasAdmitting) {
            for (const auto& [entry, child] : range_) every.push_back(entry.key);
        } else {
            for (auto it = old->children().begin(); !it.done(); it.next()) every.push_back(it.key());
        }
        for (auto it = node->children().begin(); !it.done(); it.next()) every.push_back(it.key());
        std::sort(every.begin(), every.end());
        every.erase(std::unique(every.begin(), every.end()), every.end());
        all.assign(every.begin(), every.end());
    }
    const Keys& candidates = keys ? *keys : all;
    Changes& changes = changes_;
    std::vector<Moved>& moved = moved_;
    changes.clear();
    moved.clear();
    for (const std::string_view key : candidates) {
        // An indexed view shows what range_ holds: a child outside it was not shown (out of range, or not
        // admitted), which counts as absent. A new child refused by admit is absent too.
        const Index::const_iterator at = indexed() ? find(key) : range_.end();
        NodePtr before = indexed() ? (at != range_.end() ? at->second : Node::null()) : old->child(key);
        NodePtr after = admit && !(*admit)(key) ? Node::null() : node->child(key);
        if (Node::equal(before, after)) continue;
        if (indexed()) {
            if (at != range_.end()) removeEntry(at, key, changes);
            if (!after->isNull()) {
                QueryEntry entry = spec_.entry(std::string(key), after);
                if (spec_.inRange(entry)) insertEntry(std::move(entry), after, changes);
            }
        } else if (before->isNull() != after->isNull()) {
            changes.emplace_back(key, Membership{!before->isNull(), !after->isNull()});
        }
        moved.push_back({key, std::move(before), std::move(after)});
    }
    node_ = node;
    admitting_ = admit != nullptr;
    if (!admitting_ || !value || !wasAdmitting || !keys) {
        windowNode_.reset();
    } else if (windowNode_) {
        updateWindowNode(moved);
    }

    // The values of the children the change moved are at hand; those the limit moved kept theirs in range_.
    auto valueOf = [&](std::string_view key, bool now) {
        for (const auto& child : moved) {
            if (child.key == key) return now ? child.after : child.before;
        }
        if (const auto at = find(key); at != range_.end()) return at->second;
        return now ? node->child(key) : old->child(key);
    };
    // Removals go out in key order, as they always have.
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ViewEvent> events;
    events.reserve(changes.size() + moved.size() + 1);
    added_.clear();
    for (const auto& [key, membership] : changes) {
        if (membership.was && !membership.is) events.push_back({DatabaseEventType::ChildRemoved, std::string(key), valueOf(key, false), std::nullopt});
        if (!membership.was && membership.is) added_.push_back(key);
    }
    inOrder(added_);
    stayed_.clear();
    for (const auto& child : moved) {
        auto it = std::find_if(changes.begin(), changes.end(), [&](const auto& change) { return change.first == child.key; });
        if (it != changes.end() ? (it->second.was && it->second.is) : shown(child.key)) stayed_.push_back(child.key);
    }
    inOrder(stayed_);
    // Added and changed children go out together in the query's order, each naming the sibling before it in the
    // final order: that sibling is either untouched by this update or went out earlier, so it stands where it
    // ends by the time a listener puts the child after it. All the additions first would name siblings that a
    // later change still moves.
    auto added = added_.begin();
    auto stayed = stayed_.begin();
    while (added != added_.end() || stayed != stayed_.end()) {
        const bool adding = stayed == stayed_.end() || (added != added_.end() && precedes(*added, *stayed));
        const std::string_view key = adding ? *added++ : *stayed++;
        events.push_back({adding ? DatabaseEventType::ChildAdded : DatabaseEventType::ChildChanged, std::string(key),
                          valueOf(key, true), previousKey(key)});
    }
    if (value && valueChanged(old, node, events)) events.push_back({DatabaseEventType::Value, std::string(), shownNode(), std::nullopt});
    // The keys in the scratch lists may point into the candidates; the values are let go now.
    moved.clear();
    changes.clear();
    return events;
}

}  // namespace platform::cloud
