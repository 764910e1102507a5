#pragma once
// Which addresses the chat screens open: http and https ones only ("javascript:", "file:" and the rest
// open nothing), and which of them may carry credentials (https). Stateless; any thread.
#include <string_view>

namespace tandivo::chat {

class ChatWebAddress {
public:
    ChatWebAddress() = delete;

    // An absolute http or https address (scheme in any case) with a host.
    static bool isOpenable(std::string_view address);
    static bool isSecure(std::string_view address);
};

}  // namespace tandivo::chat
