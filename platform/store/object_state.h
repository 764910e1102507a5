#pragma once
// The shared insides of a context and of its objects (not part of the store's public face): the store
// lock, the objects changed since their last write, and one object's values and identity.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/store/model.h"

namespace platform::store {

struct ObjectState;

// Owned by the context; objects point to it weakly, so an object outliving its store fails cleanly.
struct ContextState {
    RankedMutex lock{lock_rank::kStore, "store"};
    // Objects with changes not yet written to the file's open transaction, in the order of first change.
    std::vector<std::shared_ptr<ObjectState>> pending;
};

struct ObjectState {
    std::shared_ptr<const Entity> entity;
    std::weak_ptr<ContextState> context;
    int64_t rowId = 0;  // 0 until the insert reaches the file
    std::vector<Value> values;
    std::vector<bool> changed;
    bool pending = false;
    bool deleted = false;
};

}  // namespace platform::store
