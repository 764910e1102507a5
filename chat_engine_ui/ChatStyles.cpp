/*
 * Looks the balloon styles up in the current Device, not in a static.
 */
#include "chat_engine_ui/ChatStyles.h"

#include "platform/runtime/device.h"

namespace tandivo::chat {

ChatStyles& ChatStyles::sharedInstance() { return platform::Device::current().shared<ChatStyles>(); }

}  // namespace tandivo::chat
