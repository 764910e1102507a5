#pragma once
// The users' cloud manager: records the listeners of the logged user and of the members shown in its list
// (_handlers). Created by the cloud core (MyTandivo networkManager usersNetworkManager); any thread may
// call it.
#include "core/MyTD_CloudManager_Base.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_Users_NetworkManager : public MyTD_CloudManager_Base {
public:
    MyTD_Users_NetworkManager() = default;

private:
    // Held while one changed public counter is merged into the stored counters.
    platform::RankedMutex publicCounterSynch{platform::lock_rank::kManager,
                                             "MyTD_Users_NetworkManager.publicCounterSynch"};
    // The same for private counters.
    platform::RankedMutex privateCounterSynch{platform::lock_rank::kManager,
                                              "MyTD_Users_NetworkManager.privateCounterSynch"};
    // Held while one user's listeners are attached or detached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Users_NetworkManager._synchObject"};
};

}  // namespace tandivo
