#pragma once
// How the runtime reports a broken rule (a lock-order violation, main-queue code off the main queue, a
// drain stuck on a ticket): the default prints the message with the World's seed and aborts; tests install
// a handler that fails the test instead.
#include <functional>
#include <string>

namespace platform {

void reportFailure(const std::string& message);
// Installs handler for this process and answers the previous one; an empty handler restores the default.
std::function<void(const std::string&)> setFailureHandler(std::function<void(const std::string&)> handler);

}  // namespace platform
