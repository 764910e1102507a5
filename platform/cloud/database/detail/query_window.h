#pragma once
// The window of one query listen on the server: the children its order, range and limit show, kept as the data
// changes so that only what enters, leaves or changes in it goes to the client. The children are walked through
// a QueryChildSource, which costs about the window's size when the location keeps the query's order (keys, or
// an index) and the whole location when it does not. Owned by DatabaseServerQueries, used under the server's lock.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/query_params.h"

namespace platform::cloud {

using QueryEntrySet = std::set<QueryEntry, QueryEntryLess>;

// The children of one location in one query's order.
class QueryChildSource {
public:
    virtual ~QueryChildSource() = default;
    // The smallest child at or after start (nothing: from the first), the greatest at or before end.
    virtual std::optional<QueryEntry> first(const std::optional<QueryBound>& start) const = 0;
    virtual std::optional<QueryEntry> last(const std::optional<QueryBound>& end) const = 0;
    virtual std::optional<QueryEntry> after(const QueryEntry& entry) const = 0;
    virtual std::optional<QueryEntry> before(const QueryEntry& entry) const = 0;

    // The children of location by key (its own order: nothing to build).
    static std::unique_ptr<QueryChildSource> byKey(NodePtr location);
    // The children an index keeps; the index must stay unchanged while the source is used.
    static std::unique_ptr<QueryChildSource> indexed(const QueryEntrySet& index);
    // The children of location sorted for spec on the spot: the cost of the whole location.
    static std::unique_ptr<QueryChildSource> scanned(const NodePtr& location, const QueryParams& spec);
};

class DatabaseQueryWindow {
public:
    // What a change did to the window, by child key.
    struct Change {
        std::vector<std::string> entered;
        std::vector<std::string> left;
        std::vector<std::string> changed;  // stayed in the window with another value
        bool empty() const { return entered.empty() && left.empty() && changed.empty(); }
    };
    // A child that changed: its value before and after (null when absent).
    struct ChildChange {
        std::string key;
        NodePtr before;
        NodePtr after;
    };

    // Whether a child was shown before a change and is after it.
    struct Membership {
        bool was = false;
        bool is = false;
    };

    explicit DatabaseQueryWindow(QueryParams spec);
    DatabaseQueryWindow(const DatabaseQueryWindow&) = delete;
    DatabaseQueryWindow& operator=(const DatabaseQueryWindow&) = delete;

    const QueryParams& spec() const { return spec_; }
    // The keys of the children shown, in the query's order.
    std::vector<std::string> keys() const;

    // Computes the window afresh from source; before gives the old value of a child (for what changed).
    Change reset(const QueryChildSource& source, const std::function<NodePtr(const std::string&)>& before,
                 const std::function<NodePtr(const std::string&)>& after);
    // Only the children in changes moved; source makes a walk of the location as it is now, needed only when the
    // window must be filled from outside (so a child appended to a full window costs no walk at all).
    using SourceMaker = std::function<std::unique_ptr<QueryChildSource>()>;
    Change update(const SourceMaker& source, const std::vector<ChildChange>& changes);

private:
    bool limited() const { return spec_.limitFirst || spec_.limitLast; }
    size_t limit() const { return spec_.limitFirst ? *spec_.limitFirst : *spec_.limitLast; }
    // Brings a limited window back to its limit, trimming and filling at the end the limit cuts; marks what flips.
    void settle(const std::function<const QueryChildSource&()>& source, std::map<std::string, Membership>* marks);

    QueryParams spec_;
    QueryEntrySet shown_;
};

}  // namespace platform::cloud
