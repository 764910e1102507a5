#pragma once
// The log-in cloud manager: thin calls into the authentication service. It records no listener, so it has
// no list. Created by the cloud core (MyTandivo networkManager loginNetworkManager); any thread may call it.
namespace tandivo {

class MyTD_Login_NetworkManager {
public:
    MyTD_Login_NetworkManager() = default;
    MyTD_Login_NetworkManager(const MyTD_Login_NetworkManager&) = delete;
    MyTD_Login_NetworkManager& operator=(const MyTD_Login_NetworkManager&) = delete;
};

}  // namespace tandivo
