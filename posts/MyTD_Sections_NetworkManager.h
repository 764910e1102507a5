#pragma once
// The sections' cloud manager: records the sections listener it attaches in its list (_handlers).
// Created by the cloud core (MyTandivo networkManager sectionsNetworkManager); any thread may call it.
#include "core/MyTD_CloudManager_Base.h"

namespace tandivo {

class MyTD_Sections_NetworkManager : public MyTD_CloudManager_Base {
public:
    MyTD_Sections_NetworkManager() = default;
};

}  // namespace tandivo
