#pragma once
// The chat engine's class-level utilities: the tenant-scoped cloud paths and references (tenant and
// signed-in user read from ChatManager::getInstance() when a path is built; without them those parts are
// empty), node-name sanitising, group members as display texts, round avatars, the conversation list's
// date text and calendar tests. Stateless; called with a Device current.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat_engine/ChatUser.h"
#include "platform/cloud/database/reference.h"
#include "platform/foundation/error.h"

namespace platform::media {
class Image;
}

namespace tandivo::chat {

class ChatUtil {
public:
    // ---- cursors kept on the Device ----
    // Raises the point kept under key to stamp, never lowers it. A refused write (the defaults log why) leaves
    // the point older: the next start only reads from further back.
    static void keepPointAtLeast(const std::string& key, int64_t stamp);

    // ---- cloud paths ----
    // The current Device's database reference at path.
    static platform::cloud::DatabaseReference referenceAt(const std::string& path);
    // "apps/<tenant>/users/<user>/conversations/<conversation>".
    static std::string conversationPathForUser(const std::string& userId, const std::string& conversationId);
    static platform::cloud::DatabaseReference conversationRefForUser(const std::string& userId,
                                                                      const std::string& conversationId);
    // apps/<tenant>/users/<me>/messages/<conversation>.
    static platform::cloud::DatabaseReference conversationMessagesRef(const std::string& conversationId);
    // "/apps/<tenant>/users/<user>/conversations" and ".../archived_conversations".
    static std::string conversationsPathForUserId(const std::string& userId);
    static std::string archivedConversationsPathForUserId(const std::string& userId);
    // "/apps/<tenant>/groups"; "/apps/<tenant>/users/<me>/groups".
    static std::string mainGroupsPath();
    static std::string groupsPath();
    // "/apps/<tenant>/contacts", "/apps/<tenant>/contacts/<user>", "/apps/<tenant>/users/<user>".
    static std::string contactsPath();
    static std::string contactPathOfUser(const std::string& userId);
    static std::string userPath(const std::string& userId);

    // text with each of . # $ [ ] - replaced by "_".
    static std::string sanitizedNode(std::string_view text);
    static std::string sanitizedUserId(std::string_view text) { return sanitizedNode(text); }

    // ---- group members as text ----
    // The member ids joined with ", ".
    static std::string groupMembersAsStringForUI(const std::map<std::string, int>& members);
    // Each member's first name (the first word of the trimmed full name), joined by "," with none after
    // the member whose id is the last member's.
    static std::string groupMembersFullnamesAsStringForUI(const std::vector<ChatUser>& members);
    // Each id mapped to itself, and back to the list of the values.
    static std::map<std::string, std::string> groupMembersAsDictionary(const std::vector<std::string>& ids);
    static std::vector<std::string> groupMembersAsArray(const std::map<std::string, std::string>& members);

    // 20 characters drawn uniformly from letters and digits; capacity only sized a buffer once.
    static std::string randomString(size_t capacity);

    // ---- dates (milliseconds since 1970, on the Device's clock, locale and zone) ----
    // The conversation list's date: seconds, minutes and an hour as relative texts, then "yesterday", the
    // time, the weekday, and the "ShortDateFormat" date.
    static std::string timeFromNowToStringFormattedForConversation(int64_t dateMs);
    static bool isYesterday(int64_t dateMs);
    static int64_t daysBetweenDate(int64_t fromMs, int64_t toMs);

    // ---- pictures and files ----
    // A picture whose side is half the given one's shorter side (in points, at its scale) holding the
    // whole picture squeezed into that square and clipped to the inscribed circle. The empty picture, or
    // one whose half side rounds to no pixel, answers an error.
    static platform::Result<platform::media::Image> circleImage(const platform::media::Image& image);
    // The folder folderName in the Device's Documents folder; an error when folderName is not one plain
    // path component.
    static platform::Result<std::filesystem::path> absoluteFolderPath(const std::string& folderName);
};

}  // namespace tandivo::chat
