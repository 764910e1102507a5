#pragma once
// Sign-in to the authentication service by e-mail and password or by custom token, answering the engine's
// user record. Class-level; callable from any thread of the current Device; completions run on its main queue.
#include <functional>
#include <optional>
#include <string>

#include "chat_engine/ChatUser.h"
#include "platform/foundation/error.h"

namespace tandivo::chat {

class ChatAuth {
public:
    // The signed-in user (id and e-mail; no e-mail for a custom-token account) and nothing, or nothing and
    // the service's error.
    using Completion = std::function<void(const std::optional<ChatUser>& user, const platform::OptionalError& error)>;

    static void authWithEmail(const std::string& email, const std::string& password, Completion completion);
    static void authWithCustomToken(const std::string& token, Completion completion);
};

}  // namespace tandivo::chat
