/*
 * Picks an unprivileged identity, prepares files for it and runs a check under it in a child
 * process, whose exit status carries the answer back. Files are handed over before the child
 * starts, since only the superuser may change their owner.
 */
#include "tests/support/plain_user.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tandivo::test {

std::optional<PlainUser> plainUser() {
    if (::geteuid() != 0) return PlainUser{::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) return std::nullopt;
    return PlainUser{nobody->pw_uid, nobody->pw_gid};
}

void giveTo(const PlainUser& user, const std::filesystem::path& path) {
    if (::geteuid() != 0) return;  // its own already
    ::lchown(path.c_str(), user.uid, user.gid);
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        ::lchown(entry.path().c_str(), user.uid, user.gid);
    }
}

void makeUnusable(const std::filesystem::path& file) {
    if (::geteuid() == 0) ::chown(file.c_str(), 0, 0);
    ::chmod(file.c_str(), 0);
}

bool runAs(const PlainUser& user, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // Groups and group id go first: once the user id is given up, the process may no longer
        // change them. Status 2 reads as false in the parent, just like a body answering false.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so only that error is retried.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace tandivo::test
