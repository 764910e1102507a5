#pragma once
// The chat backend's lines in the system log, each marked as the backend service's. Any thread.
#include <string>

namespace platform::chat_backend {

void backendLog(const std::string& text);

}  // namespace platform::chat_backend
