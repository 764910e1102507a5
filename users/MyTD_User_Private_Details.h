#pragma once
// What the member's own device keeps about itself in the cloud (users/<uid>/private/details): its language
// and its push registration token. No timestamp: every mode writes the same dictionary. A plain value
// record (MyTD_Record): one thread at a time per copy.
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Private_Details : MyTD_Record<MyTD_User_Private_Details> {
    // "ENGLISH", "ITALIAN", ... (MyTD_Utils::getDefaultLanguage).
    std::string language;
    // Never shown in the log.
    std::string push_token;

    static const MyTD_RecordDescriptor<MyTD_User_Private_Details>& descriptor();
    bool operator==(const MyTD_User_Private_Details&) const = default;
};

}  // namespace tandivo
