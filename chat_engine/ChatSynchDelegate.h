#pragma once
// Told by ChatContactsSynchronizer when a pass of contact changes has settled. Called on the Device's main
// queue; only synchEnd is sent.
namespace tandivo::chat {

class ChatSynchDelegate {
public:
    virtual ~ChatSynchDelegate() = default;
    virtual void synchStart() {}
    virtual void synchEnd() = 0;
};

}  // namespace tandivo::chat
