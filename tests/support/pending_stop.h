#pragma once
// A stop asked of the process while a test runs, as the executable holds it: SIGTERM held back on this
// thread and waiting there, so that platform::stopAsked() answers true on it. Taken again, and the thread's
// mask given back, when it goes.
#include <csignal>
#include <ctime>
#include <pthread.h>

namespace tandivo::test {

class PendingStop {
public:
    PendingStop() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &before_);
        pthread_kill(pthread_self(), SIGTERM);
    }
    ~PendingStop() {
        const timespec now{0, 0};
        sigtimedwait(&set_, nullptr, &now);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    PendingStop(const PendingStop&) = delete;
    PendingStop& operator=(const PendingStop&) = delete;

private:
    sigset_t set_{};
    sigset_t before_{};
};

}  // namespace tandivo::test
