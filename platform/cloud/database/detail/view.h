#pragma once
// One location as one query shows it, on one Device's client: the node last reported and, for ordered or
// filtered queries, an ordered index of the children in range (with their values, and found by key) with the
// point where the limit's window starts or ends, so that a change of one child costs O(log n) however many
// children the location has. Turns each change of the location into the events its listeners get. Owned by the
// DatabaseClient and used under its lock.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/query_params.h"

namespace platform::cloud {

enum class DatabaseEventType { Value, ChildAdded, ChildChanged, ChildRemoved };

struct ViewEvent {
    DatabaseEventType type;
    std::string key;                         // the child's key (child events)
    NodePtr node;                            // the child, or the whole location for a value event
    std::optional<std::string> previousKey;  // the sibling before it in the query's order (added, changed)
};

class DatabaseView {
public:
    explicit DatabaseView(QueryParams spec);
    DatabaseView(const DatabaseView&) = delete;
    DatabaseView& operator=(const DatabaseView&) = delete;

    const QueryParams& spec() const { return spec_; }
    bool started() const { return started_; }
    const NodePtr& node() const { return node_; }
    // Whether the children shown are only those the last update admitted (node() is then the whole location).
    bool admitting() const { return admitting_; }

    // Takes node as the first state to report; until then the view reports nothing.
    void start(const NodePtr& node);
    // Forgets the state (no listener is left to report to).
    void stop();
    // What a listener joining now gets: child-added for each child shown, in order, then the value.
    std::vector<ViewEvent> currentEvents() const;
    // Which children of the node given to update() may be shown: a query's window held without its location
    // is given the whole cached location, of which only the window's children (and those made by pending writes)
    // count. Saves building a node of the window at every change.
    using Admission = std::function<bool(std::string_view)>;
    // The keys of the children a change can have touched, sorted and without repeats.
    using Keys = std::vector<std::string_view>;
    // The location now holds node; only the children under keys can have changed (nullptr: any of them), and
    // only those admit accepts are shown (nullptr: all of them). Without value, no value event is made (no
    // listener wants one), which spares building the window's node.
    std::vector<ViewEvent> update(const NodePtr& node, const Keys* keys, const Admission* admit = nullptr, bool value = true);

private:
    // The children in range, in the query's order, with the values they are shown with.
    using Index = std::map<QueryEntry, NodePtr, QueryEntryLess>;
    struct Membership {
        bool was = false;
        bool is = false;
    };
    // Whether each child a change moved in or out of the window was shown before it and is after it. A change
    // moves few children, so a short list serves better than a map. The keys are those of the change, or those
    // of range_'s entries while they stay: removeEntry moves the marks of an entry it erases onto the change's key.
    using Changes = std::vector<std::pair<std::string_view, Membership>>;
    // A child whose shown value a change altered, with its value before and after (null: not shown).
    struct Moved {
        std::string_view key;
        NodePtr before;
        NodePtr after;
    };

    bool indexed() const { return spec_.ordered || spec_.filtered(); }
    bool limited() const { return spec_.limitFirst || spec_.limitLast; }
    void rebuild();
    // range_'s entry of the child under key, or end(); entries are added and erased only through these.
    Index::const_iterator find(std::string_view key) const;
    Index::const_iterator add(QueryEntry entry, NodePtr value);
    Index::const_iterator erase(Index::const_iterator at);
    // Whether the entry at it is inside the limit's window (limited views).
    bool inWindow(Index::const_iterator it) const;
    // Takes out the entry at, the child under key.
    void removeEntry(Index::const_iterator at, std::string_view key, Changes& changes);
    void insertEntry(QueryEntry added, NodePtr value, Changes& changes);
    static void mark(Changes& changes, std::string_view key, bool in);
    bool shown(std::string_view key) const;
    // The sibling before the child shown under key, in the query's order.
    std::optional<std::string> previousKey(std::string_view key) const;
    // Whether shown child a comes before shown child b in the query's order.
    bool precedes(std::string_view a, std::string_view b) const;
    // Puts shown children's keys in the query's order.
    void inOrder(std::vector<std::string_view>& keys) const;
    // The location as a value event shows it: node_ itself, or the admitted children in range when admitting.
    NodePtr shownNode() const;
    // Whether an update from old to node changed what a value event shows, given its child events and moved_.
    bool valueChanged(const NodePtr& old, const NodePtr& node, const std::vector<ViewEvent>& events) const;
    // Keeps windowNode_ (when built) up to date with the children a change moved.
    void updateWindowNode(const std::vector<Moved>& moved);

    QueryParams spec_;
    bool started_ = false;
    NodePtr node_;
    Index range_;  // children within start/end (indexed views)
    std::unordered_map<std::string_view, Index::const_iterator> byKey_;  // range_'s entries by their keys
    // The limit shows the first or last n of the range: [begin, split_) for limitFirst, [split_, end) for limitLast.
    // A map keeps its iterators through other entries' changes, so the split moves one step per change.
    Index::const_iterator split_;
    bool admitting_ = false;
    // The node of the children in range_, built on demand while admitting (null: not built).
    mutable NodePtr windowNode_;
    // Scratch lists of update(), kept so that their storage serves every update.
    Changes changes_;
    std::vector<Moved> moved_;
    std::vector<std::string_view> added_;
    std::vector<std::string_view> stayed_;
};

}  // namespace platform::cloud
