#pragma once
// A file descriptor that closes itself when it goes out of scope; -1 holds none. Neither copied nor moved:
// it lives in the scope that opened it.
#include <unistd.h>

namespace platform {

struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int opened = -1) : fd(opened) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

}  // namespace platform
