/*
 * Shows one fixed alert, its title and text looked up in the string tables at each call.
 */
#include "shell/ConnectionAlert.h"

#include "platform/foundation/string_tables.h"
#include "shell/ViewAdditions.h"

namespace tandivo {

void showConnectionAlert() {
    ViewAdditions::alertWithTitle(platform::localizedString("strlocAlertErrorTitle"),
                                  platform::localizedString("strlocErrorConnection"));
}

}  // namespace tandivo
