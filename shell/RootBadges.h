#pragma once
// The numbers behind the roots' badges, read at once from the unread counters and the invitations (both
// answer from the local store), and the start of the counters, which runs once per Device however many
// roots ask. A plain value; made on the main queue.
#include <cstdint>

namespace tandivo {

struct RootBadges {
    int64_t news = 0;
    int64_t publicUnread = 0;
    int64_t privateUnread = 0;
    int64_t pendingInvitations = 0;
    int64_t sponsor = 0;
    int64_t admin = 0;

    static RootBadges read();
    // initialize of the unread counters, the first time any root asks on this Device.
    static void startCounters();

    // Private conversations and pending invitations: the chats tab and menu entry.
    int64_t chats() const { return privateUnread + pendingInvitations; }
    // What the application icon shows: the messages and invitations, never the posts' badges.
    int64_t icon() const { return publicUnread + chats(); }
};

}  // namespace tandivo
