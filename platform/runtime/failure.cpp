/*
 * Keeps one process-wide failure handler behind a mutex; a report goes to that handler, or to
 * stderr and then abort when it is empty.
 */
#include "platform/runtime/failure.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {
std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& handler() {
    static std::function<void(const std::string&)> current;
    return current;
}
}  // namespace

void reportFailure(const std::string& message) {
    std::function<void(const std::string&)> current;
    {
        // The handler is copied under the lock and called after its release, so it can itself
        // report or replace the handler without deadlocking.
        std::lock_guard lock(handlerMutex());
        current = handler();
    }
    if (current) {
        current(message);
        return;
    }
    std::fprintf(stderr, "tandivo runtime failure: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::function<void(const std::string&)> setFailureHandler(std::function<void(const std::string&)> next) {
    std::lock_guard lock(handlerMutex());
    auto previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

}  // namespace platform
