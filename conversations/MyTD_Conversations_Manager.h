#pragma once
// The conversations domain: the followed conversations' start, sync, membership and log-out. Held by
// the data manager (MyTandivo dataManager conversationsManager); any thread may call it.
//
// Minimal for now: the log-in start and the log-out call it, and it does nothing yet; the conversations
// work fills it in.
namespace tandivo {

class MyTD_Conversations_Manager {
public:
    MyTD_Conversations_Manager() = default;
    MyTD_Conversations_Manager(const MyTD_Conversations_Manager&) = delete;
    MyTD_Conversations_Manager& operator=(const MyTD_Conversations_Manager&) = delete;

    // Per followed conversation: its push topic, its listeners and its message sync.
    void initializeConversations();
    // Disables the open conversations' push topics and stops their message sync.
    void logout();
};

}  // namespace tandivo
