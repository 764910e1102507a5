/*
 * Decides from a member's last typing mark whether they are typing now, and declares how the
 * member's fields map to record names and which of them the server's clock stamps in each write
 * mode.
 */
#include "conversations/MyTD_Conversation_User.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

bool MyTD_Conversation_User::isUserWriting() const {
    // The limit itself still counts: at 100000, a mark of 70000 is exactly 30000 old and gives
    // true, 69999 gives false. A member without a mark (0) has an age as large as the clock, so
    // false.
    return MyTD_Utils::getCurrentTimestampNumber() - timestamp_lastWriting <= kWritingWindowMs;
}

const MyTD_RecordDescriptor<MyTD_Conversation_User>& MyTD_Conversation_User::descriptor() {
    using R = MyTD_Conversation_User;
    using Mode = MyTD_RecordMode;
    // Built once, on the first call, and shared by every later one. Accepting an invitation stamps
    // the status update and the joining but leaves the invitation time alone; a typing write
    // stamps only its own mark.
    static const MyTD_RecordDescriptor<R> described("MyTD_Conversation_User", MyTD_RecordKind::Field, {
        record::identifier("userId", &R::userId),
        record::text("status", &R::status),
        record::timestamp("timestamp_lastWriting", &R::timestamp_lastWriting, {Mode::ServerUserWriting}).notCopied(),
        record::timestamp("timestamp_status_update", &R::timestamp_status_update,
                          {Mode::ServerUpdate, Mode::ServerCreation, Mode::ServerInvitationCreated,
                           Mode::ServerInvitationAccepted}),
        record::timestamp("timestamp_invited", &R::timestamp_invited,
                          {Mode::ServerInvitationCreated, Mode::ServerCreation}),
        record::timestamp("timestamp_joined", &R::timestamp_joined,
                          {Mode::ServerInvitationAccepted, Mode::ServerCreation}),
    });
    return described;
}

}  // namespace tandivo
