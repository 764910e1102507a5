// A disk or a network that refuses, for the launch tests: loaded into the tandivo executable with LD_PRELOAD,
// it makes the system calls its environment names fail as a full disk, a failing disk or a port taken by
// another program would, so that a launch meets that failure at start with no hook in the product's code.
//   REFUSED_BIND=1        every bind() fails with EADDRINUSE (no loopback server starts)
//   REFUSED_WRITE=<text>  write() to a file whose path holds text fails with ENOSPC
//   REFUSED_READ=<text>   read() of a file whose path holds text fails with EIO
//   REFUSED_SYNC=<text>   fsync() and fdatasync() of a file or folder whose path holds text fail with EIO
//   REFUSED_CHMOD=<text>  chmod() of a path that holds text fails with EPERM
//   REFUSED_APPEND=<text> open() to append to a path that holds text fails with EACCES (other opens go on)
// A text ending in "$" matches only a path that ends with the rest (a folder, not the files in it).
// Unset, each call goes through untouched.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

typedef ssize_t (*WriteCall)(int, const void*, size_t);
typedef ssize_t (*ReadCall)(int, void*, size_t);
typedef int (*BindCall)(int, const struct sockaddr*, socklen_t);
typedef int (*SyncCall)(int);
typedef int (*ChmodCall)(const char*, mode_t);
typedef int (*OpenCall)(const char*, int, ...);

static const char* refusedWrite;
static const char* refusedRead;
static const char* refusedSync;
static const char* refusedChmod;
static const char* refusedAppend;
static int refusedBind;
static WriteCall nextWrite;
static ReadCall nextRead;
static BindCall nextBind;
static SyncCall nextFsync;
static SyncCall nextFdatasync;
static ChmodCall nextChmod;
static OpenCall nextOpen;

// Before the program's own start-up code, on its one thread: the threads it starts later only read these.
__attribute__((constructor)) static void readRefusals(void) {
    refusedWrite = getenv("REFUSED_WRITE");
    refusedRead = getenv("REFUSED_READ");
    refusedSync = getenv("REFUSED_SYNC");
    refusedChmod = getenv("REFUSED_CHMOD");
    refusedAppend = getenv("REFUSED_APPEND");
    refusedBind = getenv("REFUSED_BIND") != NULL;
    nextWrite = (WriteCall)dlsym(RTLD_NEXT, "write");
    nextRead = (ReadCall)dlsym(RTLD_NEXT, "read");
    nextBind = (BindCall)dlsym(RTLD_NEXT, "bind");
    nextFsync = (SyncCall)dlsym(RTLD_NEXT, "fsync");
    nextFdatasync = (SyncCall)dlsym(RTLD_NEXT, "fdatasync");
    nextChmod = (ChmodCall)dlsym(RTLD_NEXT, "chmod");
    nextOpen = (OpenCall)dlsym(RTLD_NEXT, "open");
}

// Whether path holds text, or ends with it when text ends in "$" (a text unset or empty matches nothing).
static int named(const char* path, const char* text) {
    if (text == NULL || *text == '\0') return 0;
    const size_t length = strlen(text);
    if (text[length - 1] != '$') return strstr(path, text) != NULL;
    const size_t pathLength = strlen(path);
    return pathLength >= length - 1 && strncmp(path + pathLength - (length - 1), text, length - 1) == 0;
}

// Whether the file open as fd has a path that holds text (a text unset or empty matches nothing).
static int pathHolds(int fd, const char* text) {
    if (text == NULL || *text == '\0') return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const int saved = errno;
    const ssize_t length = readlink(link, path, sizeof path - 1);
    errno = saved;
    if (length < 0) return 0;
    path[length] = '\0';
    return named(path, text);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    if (pathHolds(fd, refusedWrite)) {
        errno = ENOSPC;
        return -1;
    }
    return nextWrite(fd, bytes, count);
}

ssize_t read(int fd, void* bytes, size_t count) {
    if (pathHolds(fd, refusedRead)) {
        errno = EIO;
        return -1;
    }
    return nextRead(fd, bytes, count);
}

int bind(int fd, const struct sockaddr* address, socklen_t length) {
    if (refusedBind) {
        errno = EADDRINUSE;
        return -1;
    }
    return nextBind(fd, address, length);
}

int fsync(int fd) {
    if (pathHolds(fd, refusedSync)) {
        errno = EIO;
        return -1;
    }
    return nextFsync(fd);
}

int fdatasync(int fd) {
    if (pathHolds(fd, refusedSync)) {
        errno = EIO;
        return -1;
    }
    return nextFdatasync(fd);
}

int chmod(const char* path, mode_t mode) {
    if (named(path, refusedChmod)) {
        errno = EPERM;
        return -1;
    }
    return nextChmod(path, mode);
}

// The mode is there only when the flags ask a file made (O_CREAT, O_TMPFILE); it is passed on either way.
int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(more, mode_t) : 0;
    va_end(more);
    if ((flags & O_APPEND) && named(path, refusedAppend)) {
        errno = EACCES;
        return -1;
    }
    return nextOpen(path, flags, mode);
}

// The same call on a 64-bit system, under the name a program built for large files uses.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
