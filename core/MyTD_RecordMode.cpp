/*
 * Maps mode texts to the enum that a descriptor's write tests for each member, and supplies the
 * placeholder it writes instead of a stored time.
 */
#include "core/MyTD_RecordMode.h"

#include <nlohmann/json.hpp>

namespace tandivo {

MyTD_RecordMode recordModeFromText(std::string_view text) {
    if (text == DATA_FOR_DATABASE) return MyTD_RecordMode::Database;
    if (text == DATA_FOR_SERVER_CREATION) return MyTD_RecordMode::ServerCreation;
    if (text == DATA_FOR_SERVER_UPDATE) return MyTD_RecordMode::ServerUpdate;
    if (text == DATA_FOR_SERVER_USER_WRITING) return MyTD_RecordMode::ServerUserWriting;
    if (text == DATA_FOR_SERVER_INVITATION_CREATED) return MyTD_RecordMode::ServerInvitationCreated;
    if (text == DATA_FOR_SERVER_INVITATION_ACCEPTED) return MyTD_RecordMode::ServerInvitationAccepted;
    return MyTD_RecordMode::Other;
}

bool isServerMode(MyTD_RecordMode mode) {
    // Defined by exclusion, so a mode added to the enum counts as a server mode unless it is named
    // here.
    return mode != MyTD_RecordMode::Database && mode != MyTD_RecordMode::Other;
}

const nlohmann::json& serverTimestampPlaceholder() {
    // The inner braces make a key and value pair, so this is an object; single braces would give
    // an array of two texts.
    static const nlohmann::json placeholder = {{".sv", "timestamp"}};
    return placeholder;
}

}  // namespace tandivo
