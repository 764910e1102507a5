#pragma once
// Where a child-added listener over stored items starts, and what it then holds already: the items stored
// in that very millisecond. Several items may share a millisecond, so a listener restarting from the newest
// stored time starts at that time, not after it; it then delivers the stored ones again first, and each of
// those is passed over once, so every item is stored and announced once and none stamped in that
// millisecond is lost. Made when the listener is attached and shared by its deliveries, which may run on a
// concurrent queue.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/MyTD_CloudListener.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_StartBoundary {
public:
    // A stored time at or below this names nothing stored: the tables answer 0 for none, the sentinel rows
    // carry 0, and a record may hold a small placeholder where the cloud's time belongs.
    static constexpr int64_t kNothingStored = 8;
    static bool isStored(int64_t time) { return time > kNothingStored; }

    // The start of a listener over items stored up to newestStored: that millisecond itself, or 1 with
    // nothing stored.
    static int64_t startAt(int64_t newestStored);

    // The delivery of a child-added listener over rows stamped again at each change (an update time),
    // records of type Row keyed by their id field; storedAtStart are the rows stored with the listener's
    // start time. A stored row that comes again as it is stored (copied onto the stored one, it changes
    // nothing) is passed over, once; every other row goes to deliver, a stored one that changed since, in
    // that very millisecond or later, included.
    template <class Row>
    static MyTD_CloudListener::Delivery rowsDelivery(const std::vector<Row>& storedAtStart, std::string Row::*id,
                                                     MyTD_CloudListener::Delivery deliver);

    // storedIds: the ids of the items stored with the listener's start time.
    explicit MyTD_StartBoundary(const std::vector<std::string>& storedIds);
    MyTD_StartBoundary(const MyTD_StartBoundary&) = delete;
    MyTD_StartBoundary& operator=(const MyTD_StartBoundary&) = delete;

    // For items ordered by a time that never changes (a creation time): true the first time one of the
    // stored ids is delivered (the caller passes it over); false for any other id, and for a stored one
    // delivered again later.
    bool passOver(const std::string& id);

private:
    platform::RankedMutex mutex_{platform::lock_rank::kLeaf, "MyTD_StartBoundary"};
    std::unordered_set<std::string> waiting_;
};

template <class Row>
MyTD_CloudListener::Delivery MyTD_StartBoundary::rowsDelivery(const std::vector<Row>& storedAtStart,
                                                              std::string Row::*id,
                                                              MyTD_CloudListener::Delivery deliver) {
    std::vector<std::string> ids;
    std::unordered_map<std::string, Row> stored;
    for (const Row& row : storedAtStart) {
        ids.push_back(row.*id);
        stored.emplace(row.*id, row);
    }
    // The stored rows are only read once made, so the deliveries share them without a lock.
    return [boundary = std::make_shared<MyTD_StartBoundary>(ids),
            stored = std::make_shared<const std::unordered_map<std::string, Row>>(std::move(stored)),
            deliver = std::move(deliver)](const std::string& key, const nlohmann::json& value) {
        const auto found = stored->find(key);
        if (found != stored->end() && boundary->passOver(key)) {
            Row delivered;
            delivered.setFromDictionary(value);
            Row merged = found->second;
            merged.copy(delivered);
            if (merged == found->second) return;
        }
        deliver(key, value);
    };
}

}  // namespace tandivo
