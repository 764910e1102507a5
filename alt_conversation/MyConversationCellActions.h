#pragma once
// What the bubble cells ask of the conversation screen that shows them: open a message's picture, or its
// options after a long press. Layouts and cells hold the screen weakly (a strong hold would keep a
// closed screen alive through its own list). Main queue.
#include "conversations/MyTD_Message.h"

namespace tandivo {

class MyConversationCellActions {
public:
    virtual ~MyConversationCellActions() = default;
    virtual void openImageOnMessage(const MyTD_Message& message) = 0;
    virtual void openOnLongClickOnMessage(const MyTD_Message& message) = 0;
};

}  // namespace tandivo
