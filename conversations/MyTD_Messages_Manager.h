#pragma once
// The messages domain: sending, receiving, receipts and paging of the followed conversations' messages.
// Held by the data manager (MyTandivo dataManager messagesManager); any thread may call it.
//
// Minimal for now: nothing calls it at log-in or log-out; the messages work fills it in.
namespace tandivo {

class MyTD_Messages_Manager {
public:
    MyTD_Messages_Manager() = default;
    MyTD_Messages_Manager(const MyTD_Messages_Manager&) = delete;
    MyTD_Messages_Manager& operator=(const MyTD_Messages_Manager&) = delete;
};

}  // namespace tandivo
