/*
 * Fills a member row in one call: the user goes to the base row first, then the labels are set
 * over it.
 */
#include "messaging_ui/MyChatSettingsUserTableViewCell.h"

#include "core/MyUtils.h"
#include "platform/ui/label.h"

namespace tandivo {

void MyChatSettingsUserTableViewCell::setName(const MyTD_User_Public& user, const std::string& description) {
    setUser(user);
    const MyTD_User_Public_Details& details = user.details;
    // One of the two names is enough; with neither, the label gets empty text.
    const bool named = !MyUtils::isStringEmptyOrNull(details.firstname) || !MyUtils::isStringEmptyOrNull(details.lastname);
    profileName()->setText(named ? details.fullname() : "");
    // Always two lines: the name over the role.
    profileAffiliation()->setText(description);
    profileName()->setHidden(false);
    profileAffiliation()->setHidden(false);
    profileNameCentered()->setHidden(true);
}

}  // namespace tandivo
