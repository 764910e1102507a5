#pragma once
// The member row of the conversation settings: the member row of the user search (round picture, the
// placeholder until the thumbnail comes, a thumbnail for a member the row no longer shows dropped) with the
// member's role under the full name in place of the affiliation. Made by its table's registration; main
// queue only.
#include <memory>
#include <string>

#include "messaging_ui/MyContactProfileTableViewCell.h"

namespace tandivo {

class MyChatSettingsUserTableViewCell : public MyContactProfileTableViewCell {
public:
    static constexpr const char* kNibName = "MyChatSettingsUserTableViewCell";

    // A record without names (a member whose record cannot be had) shows an empty name.
    void setName(const MyTD_User_Public& user, const std::string& description);

    std::shared_ptr<platform::ui::Label> profileDescritpion() const { return profileAffiliation(); }

    std::string kindName() const override { return kNibName; }
};

}  // namespace tandivo
