#pragma once
// The one road the engine's SQLite stores (messages, groups, contacts) take to their file at a session's
// start. A damaged file left in place would fail every statement of this session and of every later one;
// so a damaged file is kept aside for a look, with its companions, and the store starts a fresh one that
// the cloud fills again as after a first sign-in. A file that cannot be opened for another reason (no
// permission, a folder in the way) is no damage: it stays where it is and the store gets no file.
// Stateless; the caller serialises use of the file.
#include <filesystem>
#include <string>
#include <vector>

namespace tandivo::chat {

enum class ChatStoreFileState {
    Sound,     // the existing file serves: SQLite finds it sound and it holds every table named
    Fresh,     // there is no file (none yet, or a damaged one was moved aside): the caller makes its tables
    Unusable,  // the file is there but cannot be used nor moved aside: logged, the store stays without file
};

// What path holds for a store whose tables are tables; a damaged file is moved aside as <file>.damaged-N
// with one log line naming it and why.
ChatStoreFileState prepareStoreFile(const std::filesystem::path& path, const std::vector<std::string>& tables);

}  // namespace tandivo::chat
