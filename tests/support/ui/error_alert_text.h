#pragma once
// An error alert's text as the fixtures read a shown alert ("<title> / <message>"): the error title over a
// message, or over the string table's text under a key.
#include <string>

#include "platform/foundation/string_tables.h"

namespace tandivo::test {

inline std::string errorAlertWith(const std::string& message) {
    return platform::localizedString("strlocAlertErrorTitle") + " / " + message;
}

inline std::string errorAlert(const std::string& messageKey) {
    return errorAlertWith(platform::localizedString(messageKey));
}

}  // namespace tandivo::test
