#pragma once
// The invite picker: members ticked by id over the same search as the user search, handed back as a list
// of ids on confirm. Ids given as already invited are fixed (ticked, never toggled, returned first); ids
// given as already selected start ticked and can be unticked. Ticks are held by id, so a search that hides
// a ticked member keeps it ticked. Back returns nothing. Made per use by its caller, which sets the result
// block and pushes it; main queue only.
#include <functional>
#include <string>
#include <vector>

#include "messaging_ui/ContactListScreen.h"

namespace platform::ui {
class Button;
}  // namespace platform::ui

namespace tandivo {

class MyContactsInviteViewController : public ContactListScreen {
public:
    using SavedPressed = std::function<void(const std::vector<std::string>& userIds)>;

    // The group creation's form: the ids start ticked and can be unticked.
    static std::shared_ptr<MyContactsInviteViewController> initWithIdAlreadySelected(std::vector<std::string> ids);
    // The conversation settings' form: the members' ids are fixed.
    static std::shared_ptr<MyContactsInviteViewController> initWithIdAlreadyInvited(std::vector<std::string> ids);

    MyContactsInviteViewController(std::vector<std::string> idsAlreadySelected, std::vector<std::string> idsSelected);

    void setSavedPressed(SavedPressed savedPressed) { savedPressed_ = std::move(savedPressed); }
    bool isSelected(const std::string& userId) const;
    // Ticks or unticks a member that is not fixed, then redraws.
    void setIdClicked(const std::string& userId);
    // Hands the fixed ids then the ticked ones to the result block, then pops.
    void savePressed();

    const std::vector<std::string>& idsSelected() const { return idsSelected_; }

protected:
    void viewDidLoad() override;
    void configureRow(MyContactProfileTableViewCell& cell, const MyTD_User_Public& user) override;
    void userSelected(const MyTD_User_Public& user) override;

private:
    std::vector<std::string> idsAlreadySelected_;
    std::vector<std::string> idsSelected_;
    SavedPressed savedPressed_;
};

}  // namespace tandivo
