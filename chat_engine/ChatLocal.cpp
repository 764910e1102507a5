#include "chat_engine/ChatLocal.h"

#include "platform/foundation/string_tables.h"

namespace tandivo::chat {

std::string ChatLocal::translate(const std::string& key) { return platform::localizedString(key, kTable); }

}  // namespace tandivo::chat
