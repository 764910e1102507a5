#pragma once
// An invitation to join a private group, as the cloud holds it in the invited user's mailbox
// (mailbox/<uid>/invitations/<iid>/details): ids of the invitation, the conversation, the invited and the
// inviting member, its answer and its creation time. A plain value record (MyTD_Record, field record)
// inside a MyTD_Invitation; one thread at a time per copy, any thread.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Invitation_Details : MyTD_Record<MyTD_Invitation_Details> {
    std::string invitationId;
    std::string conversationId;
    // The owner of the mailbox.
    std::string invited_UserId;
    std::string invited_by_UserId;
    // "PENDING", "ACCEPTED" or "REJECTED".
    std::string status;
    int64_t timestamp_creation = 0;

    static const MyTD_RecordDescriptor<MyTD_Invitation_Details>& descriptor();
    bool operator==(const MyTD_Invitation_Details&) const = default;
};

}  // namespace tandivo
