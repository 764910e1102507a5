#include "chat_engine_ui/ChatUIManager.h"

#include "platform/runtime/device.h"

namespace tandivo::chat {

ChatUIManager& ChatUIManager::getInstance() { return platform::Device::current().shared<ChatUIManager>(); }

}  // namespace tandivo::chat
