#pragma once
// The conversations' cloud manager: records the listeners of each followed conversation in its list
// (_handlers). Created by the cloud core (MyTandivo networkManager conversationsNetworkManager); any
// thread may call it.
#include "core/MyTD_CloudManager_Base.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_Conversations_NetworkManager : public MyTD_CloudManager_Base {
public:
    MyTD_Conversations_NetworkManager() = default;

private:
    // Held while the listeners of one conversation are attached or detached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Conversations_NetworkManager._synchObject"};
    // Held around the read-modify-write of one changed counter.
    platform::RankedMutex conversationCounterSynch{platform::lock_rank::kManager,
                                                   "MyTD_Conversations_NetworkManager.conversationCounterSynch"};
};

}  // namespace tandivo
