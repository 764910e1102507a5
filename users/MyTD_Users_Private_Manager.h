#pragma once
// The private part of the users domain, held by the data manager (MyTandivo dataManager
// usersPrivateManager). It has no operations of its own: the logged-user manager and the private user
// tables do that work.
namespace tandivo {

class MyTD_Users_Private_Manager {
public:
    MyTD_Users_Private_Manager() = default;
    MyTD_Users_Private_Manager(const MyTD_Users_Private_Manager&) = delete;
    MyTD_Users_Private_Manager& operator=(const MyTD_Users_Private_Manager&) = delete;
};

}  // namespace tandivo
