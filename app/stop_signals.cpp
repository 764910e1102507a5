#include "app/stop_signals.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace tandivo::app {

StopSignals StopSignals::hold() {
    StopSignals signals;
    sigemptyset(&signals.set_);
    sigaddset(&signals.set_, SIGINT);
    sigaddset(&signals.set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals.set_, nullptr);
    return signals;
}

int StopSignals::requested() {
    if (taken_ != 0) return taken_;
    const timespec now{0, 0};
    int signal;
    while ((signal = sigtimedwait(&set_, nullptr, &now)) < 0 && errno == EINTR) {
    }
    if (signal > 0) taken_ = signal;
    return taken_;
}

int StopSignals::wait() {
    while (taken_ == 0) {
        int signal = 0;
        if (sigwait(&set_, &signal) == 0) taken_ = signal;
    }
    return taken_;
}

const char* StopSignals::name(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace tandivo::app
