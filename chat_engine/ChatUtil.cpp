/*
 * Builds the database paths of the chat engine and the small texts, dates and pictures its screens
 * show. The path methods fill in the tenant, and some the signed-in user, at the moment of the
 * call, so a path kept across a change of sign-in still names the old user. The reference methods
 * wrap such a path through referenceAt, which uses the current Device's database. The date text
 * shares its first steps with ChatStringUtil and then turns to calendar days.
 */
#include "chat_engine/ChatUtil.h"

#include <algorithm>
#include <cmath>

#include "chat_engine/ChatError.h"
#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatStringUtil.h"
#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/user_defaults.h"
#include "platform/media/crypto.h"
#include "platform/media/image.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// Without a manager the tenant is empty and the path is still built, with nothing between its
// slashes, as in "/apps//groups".
std::string tenant() {
    auto manager = ChatManager::getInstance();
    return manager ? manager->tenant : std::string();
}

std::string loggedUserId() { return ChatManager::loggedUserId().value_or(""); }

// The first word of the trimmed name, or the whole trimmed name when it holds no word.
std::string firstName(const std::string& fullname) {
    const std::string name = trimmedText(fullname);
    size_t start = 0;
    while (start < name.size()) {
        // A missing blank makes find return npos, which min turns into the name's length, so a
        // single word is returned whole. Only the blank separates words here: "  Ada Lovelace"
        // gives "Ada", while a tab inside the name stays part of the word.
        const size_t end = std::min(name.find(' ', start), name.size());
        if (end > start) return name.substr(start, end - start);
        start = end + 1;
    }
    return name;
}

}  // namespace

// With nothing kept under key, whatever stamp is given gets written. Otherwise only a larger one
// is: with 500 kept, 400 and 500 both return before the write.
void ChatUtil::keepPointAtLeast(const std::string& key, int64_t stamp) {
    auto& defaults = platform::UserDefaults::current();
    const auto kept = defaults.integerValue(key);
    if (kept && stamp <= *kept) return;
    (void)defaults.setInteger(key, stamp);
}

platform::cloud::DatabaseReference ChatUtil::referenceAt(const std::string& path) {
    return platform::cloud::Database::of(platform::Device::current()).reference(path);
}

// This path has no leading slash, unlike the list paths below, so the two forms do not match when
// compared as plain strings.
std::string ChatUtil::conversationPathForUser(const std::string& userId, const std::string& conversationId) {
    return platform::format("apps/%@/users/%@/conversations/%@", {tenant(), userId, conversationId});
}

platform::cloud::DatabaseReference ChatUtil::conversationRefForUser(const std::string& userId,
                                                                   const std::string& conversationId) {
    return referenceAt(conversationPathForUser(userId, conversationId));
}

// Messages are looked up under the signed-in user's own node, so the same conversation id leads to
// another place after a different sign-in.
platform::cloud::DatabaseReference ChatUtil::conversationMessagesRef(const std::string& conversationId) {
    return referenceAt(platform::format("apps/%@/users/%@/messages/%@", {tenant(), loggedUserId(), conversationId}));
}

std::string ChatUtil::conversationsPathForUserId(const std::string& userId) {
    return platform::format("/apps/%@/users/%@/conversations", {tenant(), userId});
}

std::string ChatUtil::archivedConversationsPathForUserId(const std::string& userId) {
    return platform::format("/apps/%@/users/%@/archived_conversations", {tenant(), userId});
}

std::string ChatUtil::mainGroupsPath() { return platform::format("/apps/%@/groups", {tenant()}); }

std::string ChatUtil::groupsPath() { return platform::format("/apps/%@/users/%@/groups", {tenant(), loggedUserId()}); }

std::string ChatUtil::contactsPath() { return platform::format("/apps/%@/contacts", {tenant()}); }

std::string ChatUtil::contactPathOfUser(const std::string& userId) {
    return platform::format("%@/%@", {contactsPath(), userId});
}

std::string ChatUtil::userPath(const std::string& userId) {
    return platform::format("/apps/%@/users/%@", {tenant(), userId});
}

// "a.b-c" becomes "a_b_c". The original cannot be recovered from the result, since "a.b" and "a-b"
// both give "a_b".
std::string ChatUtil::sanitizedNode(std::string_view text) {
    std::string node(text);
    for (const char bad : {'.', '#', '$', '[', ']', '-'}) std::replace(node.begin(), node.end(), bad, '_');
    return node;
}

// The ids come out in the map's key order, not in the order members joined; the mapped numbers
// play no part.
std::string ChatUtil::groupMembersAsStringForUI(const std::map<std::string, int>& members) {
    std::string text;
    for (const auto& [id, value] : members) {
        if (!text.empty()) text += ", ";
        text += id;
    }
    return text;
}

std::string ChatUtil::groupMembersFullnamesAsStringForUI(const std::vector<ChatUser>& members) {
    std::string text;
    if (members.empty()) return text;
    const auto& lastId = members.back().userId;
    for (const ChatUser& member : members) {
        text += firstName(member.fullname());
        const bool isLast = member.userId && lastId && *member.userId == *lastId;
        if (!isLast) text += ", ";
    }
    return text;
}

// The map drops repeated ids and sorts the rest, so b, a, b comes back from groupMembersAsArray as
// a, b.
std::map<std::string, std::string> ChatUtil::groupMembersAsDictionary(const std::vector<std::string>& ids) {
    std::map<std::string, std::string> members;
    for (const auto& id : ids) members[id] = id;
    return members;
}

std::vector<std::string> ChatUtil::groupMembersAsArray(const std::map<std::string, std::string>& members) {
    std::vector<std::string> values;
    values.reserve(members.size());
    for (const auto& [id, value] : members) values.push_back(value);
    return values;
}

std::string ChatUtil::randomString(size_t /*capacity*/) {
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXZY0123456789";
    std::string text;
    for (const uint8_t byte : platform::media::crypto::randomBytes(platform::Device::current().world(), 20)) {
        text += kLetters[byte % kLetters.size()];
    }
    return text;
}

// The order of the tests decides the text. At 01:00 a message from 22:00 is 10800 seconds old and
// reads "yesterday", because that test precedes the 24-hour one; one from 23:30 is 5400 seconds
// old and does too, while one from 23:50 still reads as an hour ago.
std::string ChatUtil::timeFromNowToStringFormattedForConversation(int64_t dateMs) {
    const double secondsAgo = static_cast<double>(platform::Device::current().nowMs() - dateMs) / 1000.0;
    if (auto recent = ChatStringUtil::recentTimeText(secondsAgo)) return *recent;
    if (secondsAgo <= 518400 && isYesterday(dateMs)) return ChatLocal::translate("yesterday");
    if (secondsAgo <= 86400) return platform::DateFormatter::current("HH:mm").format(dateMs);
    // 518400 seconds are six days. Stopping short of seven keeps a date one week back from being
    // shown with the same weekday name as today.
    if (secondsAgo <= 518400) return platform::DateFormatter::current("EEEE").format(dateMs);
    return platform::DateFormatter::current(ChatLocal::translate("ShortDateFormat")).format(dateMs);
}

// Counts calendar days and not 24-hour spans: at 00:01 a moment two minutes earlier, at 23:59,
// already lies in yesterday.
bool ChatUtil::isYesterday(int64_t dateMs) {
    return platform::Calendar::current().daysBetween(dateMs, platform::Device::current().nowMs()) == 1;
}

int64_t ChatUtil::daysBetweenDate(int64_t fromMs, int64_t toMs) {
    return platform::Calendar::current().daysBetween(fromMs, toMs);
}

platform::Result<platform::media::Image> ChatUtil::circleImage(const platform::media::Image& image) {
    using Answer = platform::Result<platform::media::Image>;
    const double sidePoints = std::min(image.pointWidth(), image.pointHeight()) / 2.0;
    // For a picture of 200 by 100 points at scale 2 the side is 100 / 2 = 50 points, hence 100
    // pixels.
    const int sidePixels = static_cast<int>(std::lround(sidePoints * image.scale()));
    if (image.empty() || sidePixels < 1) return Answer::failure(chatError("No circle image of an empty picture"));
    // Both sides get the same pixel count whatever the source's proportions, so a picture that is
    // not square is distorted rather than cropped.
    auto squeezed = image.redrawn(sidePixels, sidePixels, platform::media::Interpolation::High);
    if (!squeezed.ok()) return squeezed;
    // The source's scale is set again so that the 100 pixels of the example measure 50 points, not
    // 100.
    squeezed.value->setScale(image.scale());
    return Answer::success(squeezed.value->circular());
}

platform::Result<std::filesystem::path> ChatUtil::absoluteFolderPath(const std::string& folderName) {
    using Answer = platform::Result<std::filesystem::path>;
    // Checked before the join, because an absolute right-hand path would replace the Documents
    // folder and ".." would step out of it. The folder itself is not created here.
    if (!platform::isPlainPathComponent(folderName)) {
        return Answer::failure(chatError("Not a folder name: \"" + folderName + "\""));
    }
    return Answer::success(platform::Device::current().documentsFolder() / folderName);
}

}  // namespace tandivo::chat
