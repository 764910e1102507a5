#pragma once
// The application's access rules for the cloud, shipped as resources/rules/database.rules.json and
// resources/rules/storage.rules.json, and their loading into the World's database and storage servers: who may
// read and write each branch of the tree and each folder of the files (the storage rules read the tree too).
// The standalone chat engine's rules load beside them from files of their own, each file owning its top-level
// branches: chat_engine.database.rules.json ("apps") and chat_engine.storage.rules.json ("images",
// "profiles"; a storage path carries no tenant, so a group photo's owner is looked up under the shipped
// tenant "chat").
// The push topics a member may subscribe to load from push.rules.json: the news topics for every Device,
// signed in or not; a conversation's topic for its active and invited members (a post's discussion for any
// member); "invitations_<uid>" for that member alone. Who may join a conversation's live video session
// loads from video.rules.json for the video hub: the same members, and only in the session the
// conversation's details name.
// What the database rules hold every member to, beyond who reads and writes what: a time a Device writes is
// the server's (the placeholder, or the value already stored; a time carried over from an earlier write may
// be older, never later); each text is bounded in UTF-8 bytes by what the screens let a member type, three
// bytes to a character (identifiers 256, enumerations 64, download addresses 4096, names and places 3000,
// post titles 300, texts of the multi-line editor 30000, a message's text, which no screen bounds, 65536);
// a message's sender name is the sender's own public name as the application writes it (first name, a
// space, last name), and a notice's that of its holder or the name its sender started with (recorded once,
// under users_original_names, in the write that first makes the member's public part); a public name changes
// only together with the claim of its entry under users_names, unless another member holds it and carries it,
// and holds no control character, line separator, character
// that draws nothing, turns the text round or draws as a space of another width, Greek or Cyrillic letters
// beside Latin ones (drawn alike, they spell another's name), nor a notice's words; a name is claimed, and
// spoken in a notice, only with no space at its ends nor two together, which read as one; a conversation's info is read by its active and invited members (by every member for a
// post's discussion), its member list by everyone with an entry there; a message's type is one of the application's three ("TEXT", "MEDIA", "SYSTEM") and its
// kind its conversation's, and the notice of a conversation's making its creator's; a record takes no child
// of its own; whether a group has an administrator is fixed when it is made, and administration is handed
// over only by the administrator and only to an active member; a one-to-one holds its creator and the one
// member the creator invited, for good, and its details are never changed; a conversation's video session
// and creation time are written once, when it is made; a role from a list of addresses comes from an
// address its owner proved;
// public counters move by one (streamed seconds by at most a day), receipts start "PENDING" for all but
// their owner and a conversation starts with no messages.
// The storage rules hold each folder to the files the application puts there: a message's or post's file
// and thumbnail, a profile's or conversation's picture and thumbnail, up to 100 MB for an attachment (the
// media picker's bound) and 10 MB for a picture, in the content types of its kind; a message's files only
// in a conversation that exists, a new group's picture and a new post's attachments before the record, as
// new files their uploader alone replaces. The chat engine's pictures lie flat, up to 8 MB.
// Parsed rule sets are kept for the process by their files' names and contents, so the shipped files are parsed
// once however many Worlds load them (a changed file is parsed anew). The start-up of a World that serves the
// application, and tests, call it from any thread.
#include <filesystem>

#include "platform/foundation/error.h"

namespace platform {
class World;
}

namespace tandivo {

class MyTD_CloudRules {
public:
    MyTD_CloudRules() = delete;

    // <resources>/rules, where the rule files ship.
    static std::filesystem::path rulesFolder();
    // Each file in folder (by default the shipped one): database.rules.json, storage.rules.json, the chat
    // engine's chat_engine.database.rules.json and chat_engine.storage.rules.json, push.rules.json and
    // video.rules.json.
    static std::filesystem::path databaseRulesFile(const std::filesystem::path& folder = rulesFolder());
    static std::filesystem::path storageRulesFile(const std::filesystem::path& folder = rulesFolder());
    static std::filesystem::path chatEngineDatabaseRulesFile(const std::filesystem::path& folder = rulesFolder());
    static std::filesystem::path chatEngineStorageRulesFile(const std::filesystem::path& folder = rulesFolder());
    static std::filesystem::path pushRulesFile(const std::filesystem::path& folder = rulesFolder());
    static std::filesystem::path videoRulesFile(const std::filesystem::path& folder = rulesFolder());

    // The start-up step: the files of folder (by default the shipped ones), the application's and the chat
    // engine's together on each server, the topic rules on the push server and the video rules for the hub. The first error, if any (a
    // server whose files failed keeps the rules it had). Another folder serves those who try changed copies
    // of the rules against their tables.
    static platform::OptionalError loadRules(platform::World& world, const std::filesystem::path& folder = rulesFolder());

    // Sets the rules of file (by default the shipped one) on the World's database or storage server. An
    // error, with the server keeping the rules it had, when the file cannot be read, is not JSON or the
    // server refuses the rules.
    static platform::OptionalError loadDatabaseRules(platform::World& world);
    static platform::OptionalError loadDatabaseRules(platform::World& world, const std::filesystem::path& file);
    static platform::OptionalError loadStorageRules(platform::World& world);
    static platform::OptionalError loadStorageRules(platform::World& world, const std::filesystem::path& file);
};

}  // namespace tandivo
