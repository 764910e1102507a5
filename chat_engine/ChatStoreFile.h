#pragma once
// The one road the engine's SQLite stores (messages, groups, contacts) take to their file at a session's
// start. A damaged file left in place would fail every statement of this session and of every later one;
// so a damaged file is kept aside for a look, with its companions, and the store starts a fresh one that
// the cloud fills again as after a first sign-in. A file that cannot be opened for another reason (no
// permission, a folder in the way) is no damage: it stays where it is and the store gets no file.
// Stateless; the caller serialises use of the file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tandivo::chat {

enum class ChatStoreFileState {
    Sound,     // the existing file serves: SQLite finds it sound and it holds the tables as this build makes them
    Fresh,     // there is no file (none yet, or a damaged one was moved aside): the caller makes its tables
    Unusable,  // the file is there but cannot be used nor moved aside: logged, the store stays without file
};

// One table of a store as this build makes it: its columns, and those an upgrade adds to the file of an
// older build (which is sound without them).
struct ChatStoreTable {
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> addedByUpgrade = {};
};

// The schema version (SQLite's user_version) of every store file this build makes or takes: none set.
// A file of another version comes from another build, and is no file of this one's.
constexpr int kChatStoreSchemaVersion = 0;

struct PreparedStoreFile {
    ChatStoreFileState state = ChatStoreFileState::Fresh;
    std::optional<std::filesystem::path> aside;  // where a damaged file went, for what only it still holds
};

// What path holds for a store of these tables; a damaged file (SQLite finds it damaged, or it holds other
// tables, other columns or another schema version: another build's file, on which every statement would
// fail) is moved aside as <file>.damaged-N with one log line naming it and why.
PreparedStoreFile prepareStoreFile(const std::filesystem::path& path, const std::vector<ChatStoreTable>& tables);

}  // namespace tandivo::chat
