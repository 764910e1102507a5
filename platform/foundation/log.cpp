#include "platform/foundation/log.h"

#include <cstdio>

namespace platform {
namespace {

// Guards the chain of captures and keeps stderr lines whole. A plain mutex on purpose: the log is
// written from inside every other lock, so it must never take part in the lock order.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

LogCapture* innermostCapture = nullptr;

}  // namespace

void systemLog(std::string_view text) {
    std::lock_guard lock(logMutex());
    bool print = innermostCapture == nullptr || innermostCapture->echo_;
    for (LogCapture* capture = innermostCapture; capture != nullptr; capture = capture->previous_) {
        capture->record(text);
    }
    if (print) {
        std::string line(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
    std::lock_guard lock(logMutex());
    previous_ = innermostCapture;
    innermostCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex());
    // Captures normally end in the reverse order of their start; one that ends early is unlinked
    // wherever it sits so the others keep recording.
    for (LogCapture** link = &innermostCapture; *link != nullptr; link = &(*link)->previous_) {
        if (*link == this) {
            *link = previous_;
            break;
        }
    }
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void LogCapture::record(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

}  // namespace platform
