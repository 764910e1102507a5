#pragma once
// The chat engine's texts: every text the engine and its screens show is looked up here, in the string
// table "Chat". Stateless; any thread.
#include <string>

namespace tandivo::chat {

class ChatLocal {
public:
    static constexpr const char* kTable = "Chat";

    // The text of key in the table "Chat"; the key itself when the table has no such key.
    static std::string translate(const std::string& key);
};

}  // namespace tandivo::chat
