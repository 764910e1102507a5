/*
 * Puts one fixed prefix before the text for the system log.
 */
#include "platform/chat_backend/chat_backend_log.h"

#include "platform/foundation/log.h"

namespace platform::chat_backend {

void backendLog(const std::string& text) { systemLog("ChatBackendService: " + text); }

}  // namespace platform::chat_backend
