#pragma once
// The system log: one process-wide sink of text lines (stderr by default). Tests capture it.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes one entry to the system log. Thread-safe.
void systemLog(std::string_view text);

// While alive, every entry is also recorded here (and not printed, unless echo is set). Captures nest:
// every live capture records each entry, and the most recent one's echo decides whether it is printed.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    friend void systemLog(std::string_view text);
    void record(std::string_view text);
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    bool echo_;
    LogCapture* previous_;
};

}  // namespace platform
