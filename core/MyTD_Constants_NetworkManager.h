#pragma once
// The remote constants' cloud manager: the constants node's references, its one value listener (recorded
// in this manager's list, _handlers) that mirrors every constant into the local table, and the single read
// of one constant. Created by the cloud core (MyTandivo networkManager constantsNetworkManager); any thread
// may call it with its Device current. Answers are parsed and stored on the background global queue.
#include <functional>
#include <optional>
#include <string>

#include "core/MyTD_CloudManager_Base.h"
#include "core/MyTD_Constant.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

// Posted on the background global queue after an answer of the constants listener that held at least one
// constant has been stored; no user information. Readers look the local copy up each time instead.
inline constexpr const char* MyTD_EVENT_CONSTANTS_UPDATED = "MyTD_EVENT_CONSTANTS_UPDATED";

class MyTD_Constants_NetworkManager : public MyTD_CloudManager_Base {
public:
    using ConstantCompletion =
        std::function<void(const std::optional<MyTD_Constant>& constant, const std::optional<platform::Error>& error)>;

    MyTD_Constants_NetworkManager() = default;

    // <root>/constants
    platform::cloud::DatabaseReference getConstants() const;
    // <root>/constants/<constantId>
    platform::cloud::DatabaseReference getConstantPath(const std::string& constantId) const;

    // Attaches the value listener on the whole constants node unless one is recorded already. Each answer
    // stores every constant of the node and then posts MyTD_EVENT_CONSTANTS_UPDATED once; an absent or
    // empty node stores and posts nothing. A refused listener writes one log line and is not attached again.
    void synchConstants();

    // Reads one constant once into the local table. Completion on the background global queue: (the stored
    // record, none); (none, the generic error) when the cloud has no such constant; (none, the database's
    // error) when the read is refused.
    void checkConstant(const std::string& constantId, ConstantCompletion completion);

private:
    // Held while the constants listener is tested and attached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Constants_NetworkManager._synchObject"};
};

}  // namespace tandivo
