#pragma once
// The unread counters behind the badges. Held by the data manager (MyTandivo dataManager
// unreadMessageManager) and started by the root screen; any thread may call it.
//
// Minimal for now: nothing calls it at log-in or log-out; the unread-counters work fills it in.
namespace tandivo {

class MyTD_UnreadMessagesCounter_Manager {
public:
    MyTD_UnreadMessagesCounter_Manager() = default;
    MyTD_UnreadMessagesCounter_Manager(const MyTD_UnreadMessagesCounter_Manager&) = delete;
    MyTD_UnreadMessagesCounter_Manager& operator=(const MyTD_UnreadMessagesCounter_Manager&) = delete;
};

}  // namespace tandivo
