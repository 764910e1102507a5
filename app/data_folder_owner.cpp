#include "app/data_folder_owner.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>

namespace tandivo::app {

DataFolderOwner::DataFolderOwner(const std::filesystem::path& folder)
    : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (folder_.fd < 0) {
        const int code = errno;
        refusal_ = platform::Error{"posix", code, std::string("it cannot be opened to be held for this run (") + std::strerror(code) + ")"};
        return;
    }
    // Not waited for: the other run may go on for days, and this one would seem to hang.
    while (::flock(folder_.fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EINTR) continue;
        refusal_ = code == EWOULDBLOCK
                       ? platform::Error{"posix", code, "another run of tandivo holds it; one run at a time keeps what it holds whole"}
                       : platform::Error{"posix", code, std::string("it cannot be held for this run (") + std::strerror(code) + ")"};
        return;
    }
}

}  // namespace tandivo::app
