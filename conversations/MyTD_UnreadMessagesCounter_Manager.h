#pragma once
// The unread counters behind the badges. Held by the data manager (MyTandivo dataManager
// unreadMessageManager) and started by the root screen; any thread may call it.
//
// Minimal for now: initialize only logs and every count answers 0, so no badge shows; the unread-counters
// work fills it in. The counts are virtual so that screen tests can stand in numbers of their own.
#include <cstdint>

namespace tandivo {

// Posted after each recount, from the queue of the event that triggered it; no user information.
inline constexpr const char* MyTD_EVENT_UNREAD_MESSAGE_UPDATED = "MyTD_EVENT_UNREAD_MESSAGE_UPDATED";

class MyTD_UnreadMessagesCounter_Manager {
public:
    MyTD_UnreadMessagesCounter_Manager() = default;
    virtual ~MyTD_UnreadMessagesCounter_Manager() = default;
    MyTD_UnreadMessagesCounter_Manager(const MyTD_UnreadMessagesCounter_Manager&) = delete;
    MyTD_UnreadMessagesCounter_Manager& operator=(const MyTD_UnreadMessagesCounter_Manager&) = delete;

    // Starts the counters and their observers; each root calls it once.
    virtual void initialize();

    virtual int64_t getNewsBadge() { return 0; }
    virtual int64_t getUnreadMessages_PublicConversations() { return 0; }
    virtual int64_t getUnreadMessages_PrivateConversations() { return 0; }
    virtual int64_t getSponsorBadge() { return 0; }
    virtual int64_t getAdminBadge() { return 0; }
};

}  // namespace tandivo
