#pragma once
// The user search: every stored member but the logged one at first, then the members a search finds (only
// the search button searches), sorted by last name; a row opens that member's profile with the send row.
// A tap anywhere only ends the search bar's editing. Made per use and pushed; main queue only.
#include "messaging_ui/ContactListScreen.h"

namespace tandivo {

class MyContactSearchViewController : public ContactListScreen {
public:
    MyContactSearchViewController() : ContactListScreen("strlocUsersFindUsers") {}

protected:
    void configureRow(MyContactProfileTableViewCell& cell, const MyTD_User_Public& user) override;
    void userSelected(const MyTD_User_Public& user) override;
};

}  // namespace tandivo
