#pragma once
// The invitations' cloud manager: records the mailbox listeners in its list (_handlers). Created by the
// cloud core (MyTandivo networkManager invitationsNetworkManager); any thread may call it.
#include "core/MyTD_CloudManager_Base.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

class MyTD_Invitations_NetworkManager : public MyTD_CloudManager_Base {
public:
    MyTD_Invitations_NetworkManager() = default;

private:
    // Held while the mailbox listeners are tested and attached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Invitations_NetworkManager._synchObject"};
};

}  // namespace tandivo
