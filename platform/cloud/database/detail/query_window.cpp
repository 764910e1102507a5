/*
 * Works out which children a query shows and reports by key what entered, left or changed. A
 * source steps through a location's children in the query's order, over a kept index, the
 * location's own key order or a set sorted on the spot. reset() fills the window from a source and
 * compares it with the old one; update() moves only the changed children, and settle() then trims
 * or refills to the limit. The source update() asks for must show the data after the change, or
 * refilling would bring back old entries.
 */
#include "platform/cloud/database/detail/query_window.h"

#include <algorithm>

namespace platform::cloud {
namespace {

// Borrows the index by reference, so the set must outlive the source.
class IndexedSource : public QueryChildSource {
public:
    explicit IndexedSource(const QueryEntrySet& index) : index_(index) {}

    std::optional<QueryEntry> first(const std::optional<QueryBound>& start) const override {
        auto it = start ? index_.lower_bound(QueryBoundProbe{&*start, true}) : index_.begin();
        return it == index_.end() ? std::nullopt : std::optional<QueryEntry>(*it);
    }
    std::optional<QueryEntry> last(const std::optional<QueryBound>& end) const override {
        // upper_bound lands one past the wanted entry, hence the step back. At begin() there is
        // nothing to step back to.
        auto it = end ? index_.upper_bound(QueryBoundProbe{&*end, false}) : index_.end();
        return it == index_.begin() ? std::nullopt : std::optional<QueryEntry>(*std::prev(it));
    }
    std::optional<QueryEntry> after(const QueryEntry& entry) const override {
        // Searches by position, so entry itself need not be in the set.
        auto it = index_.upper_bound(entry);
        return it == index_.end() ? std::nullopt : std::optional<QueryEntry>(*it);
    }
    std::optional<QueryEntry> before(const QueryEntry& entry) const override {
        auto it = index_.lower_bound(entry);
        return it == index_.begin() ? std::nullopt : std::optional<QueryEntry>(*std::prev(it));
    }

private:
    const QueryEntrySet& index_;
};

// Walks the location's child map directly. Its entries carry a null node instead of the child's
// value, so a caller gets only the key from them.
class KeySource : public QueryChildSource {
public:
    explicit KeySource(NodePtr location) : location_(std::move(location)) {}

    std::optional<QueryEntry> first(const std::optional<QueryBound>& start) const override {
        if (!start) return entry(children().firstKey());
        const std::string key = boundKey(*start);
        // The bound is inclusive: with children a and c, a start of a gives a, and a start of b
        // gives c.
        return children().find(key) ? entry(key) : entry(children().keyAfter(key));
    }
    std::optional<QueryEntry> last(const std::optional<QueryBound>& end) const override {
        if (!end) return entry(children().lastKey());
        const std::string key = boundKey(*end);
        return children().find(key) ? entry(key) : entry(children().keyBefore(key));
    }
    std::optional<QueryEntry> after(const QueryEntry& at) const override { return entry(children().keyAfter(at.key)); }
    std::optional<QueryEntry> before(const QueryEntry& at) const override { return entry(children().keyBefore(at.key)); }

private:
    const TreeChildMap& children() const { return location_->children(); }
    static std::string boundKey(const QueryBound& bound) {
        return bound.value->kind() == Node::Kind::Text ? bound.value->textValue() : std::string();
    }
    static std::optional<QueryEntry> entry(const std::optional<std::string>& key) {
        return key ? std::optional<QueryEntry>(QueryEntry{Node::null(), *key}) : std::nullopt;
    }
    NodePtr location_;
};

// Sorts the children into its own set and lets an IndexedSource walk it. The members must stay
// declared in this order, as the set's comparator points at spec_ and source_ refers to index_.
class ScannedSource : public QueryChildSource {
public:
    ScannedSource(const NodePtr& location, const QueryParams& spec)
        : spec_(std::make_unique<QueryParams>(spec)), index_(QueryEntryLess{spec_.get()}), source_(index_) {
        for (auto it = location->children().begin(); !it.done(); it.next()) index_.insert(spec_->entry(it.key(), it.value()));
    }
    std::optional<QueryEntry> first(const std::optional<QueryBound>& start) const override { return source_.first(start); }
    std::optional<QueryEntry> last(const std::optional<QueryBound>& end) const override { return source_.last(end); }
    std::optional<QueryEntry> after(const QueryEntry& entry) const override { return source_.after(entry); }
    std::optional<QueryEntry> before(const QueryEntry& entry) const override { return source_.before(entry); }

private:
    std::unique_ptr<QueryParams> spec_;  // the order the index's comparator points at
    QueryEntrySet index_;
    IndexedSource source_;
};

// Marks come only with a flip, so before the first one the key was the other way.
void mark(std::map<std::string, DatabaseQueryWindow::Membership>& marks, const std::string& key, bool in) {
    auto [it, first] = marks.try_emplace(key);
    // A shown key that is taken out gets was true and is false; putting it back sets only is, so
    // it counts as having stayed.
    if (first) it->second.was = !in;
    it->second.is = in;
}

}  // namespace

std::unique_ptr<QueryChildSource> QueryChildSource::byKey(NodePtr location) { return std::make_unique<KeySource>(std::move(location)); }

std::unique_ptr<QueryChildSource> QueryChildSource::indexed(const QueryEntrySet& index) { return std::make_unique<IndexedSource>(index); }

std::unique_ptr<QueryChildSource> QueryChildSource::scanned(const NodePtr& location, const QueryParams& spec) {
    return std::make_unique<ScannedSource>(location, spec);
}

// The comparator of shown_ points at this object's own spec_, which is why a window cannot be
// copied.
DatabaseQueryWindow::DatabaseQueryWindow(QueryParams spec) : spec_(std::move(spec)), shown_(QueryEntryLess{&spec_}) {}

std::vector<std::string> DatabaseQueryWindow::keys() const {
    std::vector<std::string> keys;
    keys.reserve(shown_.size());
    for (const auto& entry : shown_) keys.push_back(entry.key);
    return keys;
}

DatabaseQueryWindow::Change DatabaseQueryWindow::reset(const QueryChildSource& source,
                                                       const std::function<NodePtr(const std::string&)>& before,
                                                       const std::function<NodePtr(const std::string&)>& after) {
    std::set<std::string> old;
    for (const auto& entry : shown_) old.insert(entry.key);
    shown_.clear();
    if (spec_.limitLast) {
        // The last children are found from the end of the range backwards, which is how settle()
        // fills an empty window. No marks are needed, as the comparison with old below finds what
        // changed.
        settle([&source]() -> const QueryChildSource& { return source; }, nullptr);
    } else {
        // Starting at the range's start, the first entry out of range ends the walk.
        for (auto entry = source.first(spec_.start); entry && spec_.inRange(*entry); entry = source.after(*entry)) {
            if (spec_.limitFirst && shown_.size() >= *spec_.limitFirst) break;
            shown_.insert(*entry);
        }
    }
    Change change;
    for (const auto& entry : shown_) {
        // Each key still shown is struck from old, so what remains there has left the window.
        if (!old.erase(entry.key)) {
            change.entered.push_back(entry.key);
        } else if (!Node::equal(before(entry.key), after(entry.key))) {
            change.changed.push_back(entry.key);
        }
    }
    change.left.assign(old.begin(), old.end());
    return change;
}

DatabaseQueryWindow::Change DatabaseQueryWindow::update(const SourceMaker& source, const std::vector<ChildChange>& changes) {
    // Every child sorting past the boundary (the near end of a full window) was shown before the change, so the
    // window stays the top of the range when only the moved children are taken out and put back past it.
    std::optional<QueryEntry> boundary;
    // Taken before any removal. With the last 2 shown as 5 and 8, the boundary is 5: a new 7 goes
    // in and settle() drops 5, while a new 3 is passed over.
    if (limited() && shown_.size() >= limit()) boundary = spec_.limitLast ? *shown_.begin() : *shown_.rbegin();
    std::map<std::string, Membership> marks;
    for (const auto& change : changes) {
        // Looked up by its old value, which is where the set sorted it. A child that was not shown
        // gets no mark.
        if (!change.before->isNull() && shown_.erase(spec_.entry(change.key, change.before)) > 0) mark(marks, change.key, false);
    }
    for (const auto& change : changes) {
        if (change.after->isNull()) continue;
        QueryEntry entry = spec_.entry(change.key, change.after);
        if (!spec_.inRange(entry)) continue;
        // An entry equal to the boundary is not past it. A boundary child that changed but kept
        // its place is therefore skipped here, and settle() puts it back if it is still next in
        // line, so its marks say it stayed.
        if (boundary && !(spec_.limitLast ? spec_.less(*boundary, entry) : spec_.less(entry, *boundary))) continue;
        shown_.insert(std::move(entry));
        mark(marks, change.key, true);
    }
    std::unique_ptr<QueryChildSource> made;
    settle([&]() -> const QueryChildSource& {
        // Made at the first request and reused, so several refills share one source.
        if (!made) made = source();
        return *made;
    }, &marks);
    Change result;
    // A child put in and then trimmed by settle() has both flags false and is reported nowhere.
    for (const auto& [key, membership] : marks) {
        if (!membership.was && membership.is) result.entered.push_back(key);
        if (membership.was && !membership.is) result.left.push_back(key);
    }
    for (const auto& change : changes) {
        auto it = marks.find(change.key);
        // A changed child that was shown has been taken out above, so it has a mark; without one
        // it was outside before and after.
        const bool stayed = it != marks.end() && it->second.was && it->second.is;
        if (stayed && !Node::equal(change.before, change.after)) result.changed.push_back(change.key);
    }
    return result;
}

void DatabaseQueryWindow::settle(const std::function<const QueryChildSource&()>& source, std::map<std::string, Membership>* marks) {
    if (!limited()) return;
    while (shown_.size() > limit()) {
        // The end dropped is the one away from the limit's anchor: the smallest entry for
        // limitLast, the greatest for limitFirst.
        auto far = spec_.limitLast ? shown_.begin() : std::prev(shown_.end());
        if (marks) mark(*marks, far->key, false);
        shown_.erase(far);
    }
    while (shown_.size() < limit()) {
        std::optional<QueryEntry> next;
        if (spec_.limitLast) {
            // Filling goes on outwards from the window's edge, or from the range's own end when
            // nothing is shown.
            next = shown_.empty() ? source().last(spec_.end) : source().before(*shown_.begin());
        } else {
            next = shown_.empty() ? source().first(spec_.start) : source().after(*shown_.rbegin());
        }
        // The range has no more children, so the window stays below its limit.
        if (!next || !spec_.inRange(*next)) return;
        if (marks) mark(*marks, next->key, true);
        shown_.insert(std::move(*next));
    }
}

}  // namespace platform::cloud
