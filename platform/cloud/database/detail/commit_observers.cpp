/*
 * Filters each commit down to what a watched location saw change, and hands it on as JSON.
 * record() pairs the old and new nodes for each watch, and the callback made in add() converts
 * them later.
 */
#include "platform/cloud/database/detail/commit_observers.h"

namespace platform::cloud {

Subscription CommitObservers::add(DatabasePath location, bool devicesOnly, Observer observer) {
    return observers_.add(Watch{std::move(location), devicesOnly}, [observer = std::move(observer)](const Recorded& recorded) {
        DatabaseCommit commit{{}, recorded.worldSide};
        commit.changes.reserve(recorded.changes.size());
        for (const auto& change : recorded.changes) {
            commit.changes.push_back({change.path.text(), change.before->toJson(), change.after->toJson()});
        }
        observer(commit);
    });
}

void CommitObservers::record(const NodePtr& before, const NodePtr& after, const NodePuts& puts, bool worldSide) {
    observers_.record([&](const Watch& watch) -> std::optional<Recorded> {
        if (worldSide && watch.devicesOnly) return std::nullopt;
        const DatabasePath& location = watch.location;
        Recorded recorded{{}, worldSide};
        // With rooms/1 watched, a put at rooms/1/name is recorded at that path, one at rooms is
        // recorded as rooms/1, and one at rooms/2 is skipped.
        for (const auto& [path, value] : puts) {
            // A write above the location shows as the change of the location itself.
            const DatabasePath* changed = location.contains(path) ? &path : path.contains(location) ? &location : nullptr;
            if (!changed) continue;
            Change change{*changed, nodeAt(before, *changed), nodeAt(after, *changed)};
            // A put that leaves the value as it was is no change; a watch left with none records
            // nothing.
            if (!Node::equal(change.before, change.after)) recorded.changes.push_back(std::move(change));
        }
        if (recorded.changes.empty()) return std::nullopt;
        return recorded;
    });
}

}  // namespace platform::cloud
