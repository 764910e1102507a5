#pragma once
// Shows the chat engine's trace (chat_engine/ChatTrace.h) while alive, for a test that reads in the log what
// the engine did: its statements, the records it found present, its dumps. Main thread of the test.
#include "chat_engine/ChatTrace.h"

namespace tandivo::chat::test {

class ChatTraceShown {
public:
    ChatTraceShown() : before_(chatTraceShown()) { showChatTrace(true); }
    ~ChatTraceShown() { showChatTrace(before_); }
    ChatTraceShown(const ChatTraceShown&) = delete;
    ChatTraceShown& operator=(const ChatTraceShown&) = delete;

private:
    bool before_;
};

}  // namespace tandivo::chat::test
