#pragma once
// The DatabaseServer's World-side observers of commits, each watching one location: under the server's lock
// a commit is recorded as the changed nodes (shared, so nothing is copied or converted there), and each
// observer turns its share into JSON on its own queue. Owned by the DatabaseServer (see OrderedObservers for
// which calls run where).
#include <functional>
#include <string>

#include "platform/cloud/database/commit.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/detail/update.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/detail/ordered_observers.h"

namespace platform::cloud {

class CommitObservers {
public:
    using Observer = std::function<void(const DatabaseCommit& commit)>;

    explicit CommitObservers(World& world) : observers_(world, "cloud.database.observer") {}

    // devicesOnly: the observer hears no commit the World made, which is then neither recorded nor converted
    // for it.
    Subscription add(DatabasePath location, bool devicesOnly, Observer observer);
    // Under the server's lock, once the commit of puts turned before into after.
    void record(const NodePtr& before, const NodePtr& after, const NodePuts& puts, bool worldSide);
    // Outside the server's lock.
    void announce() { observers_.announce(); }

private:
    struct Watch {
        DatabasePath location;
        bool devicesOnly = false;
    };
    struct Change {
        DatabasePath path;
        NodePtr before;
        NodePtr after;
    };
    struct Recorded {
        std::vector<Change> changes;
        bool worldSide = false;
    };
    OrderedObservers<Watch, Recorded> observers_;
};

}  // namespace platform::cloud
