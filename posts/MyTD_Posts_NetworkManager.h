#pragma once
// The posts' cloud manager: records the feed and post listeners it attaches in its list (_handlers).
// Created by the cloud core (MyTandivo networkManager postsNetworkManager); any thread may call it.
#include "core/MyTD_CloudManager_Base.h"

namespace tandivo {

class MyTD_Posts_NetworkManager : public MyTD_CloudManager_Base {
public:
    MyTD_Posts_NetworkManager() = default;
};

}  // namespace tandivo
