#include "users/MyTD_Users_NameBackfill.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_Environment.h"
#include "core/MyTD_Utils.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/server.h"
#include "platform/media/crypto.h"
#include "platform/runtime/world.h"

namespace tandivo {
namespace {

using nlohmann::json;

// The words of the notices a member's name opens; the cloud's rules refuse a name holding them.
constexpr std::string_view kNoticeWords[] = {" partecipa alla conversazione", " partecipa alla diretta video",
                                             " ha lasciato la conversazione", " ha creato la conversazione"};

std::string textAt(const json& node, const char* key) {
    const auto found = node.is_object() ? node.find(key) : node.end();
    return found != node.end() && found->is_string() ? found->get<std::string>() : "";
}

// The public name of a member's node, "" when it has no first or no last name.
std::string fullnameOf(const json& user) {
    const json details = user.is_object() ? user.value("/public/details"_json_pointer, json()) : json();
    const std::string first = textAt(details, "firstname");
    const std::string last = textAt(details, "lastname");
    return first.empty() || last.empty() ? "" : first + " " + last;
}

// The code point of UTF-8 text at i, whose length goes to length; a byte that starts none stands for itself.
char32_t codePointAt(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (i + length > text.size()) length = 1;
    if (length == 1) return lead;
    char32_t point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) point = (point << 6) | (byte(k) & 0x3F);
    return point;
}

// Characters that draw nothing, turn text round or draw as a space of another width: a name holding one reads
// as another name. The same list as the rules' names check.
bool readsAsNothing(char32_t c) {
    return c == 0x85 || c == 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE01FF);
}

// Greek and Cyrillic letters, many drawn as Latin ones: a name mixing them with Latin letters can spell another's.
bool drawnAsLatin(char32_t c) { return c >= 0x370 && c <= 0x4FF; }
bool latinLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the rules let a member take name now: no control character, nothing that reads as nothing, no Greek
// or Cyrillic letter beside Latin ones, no space at an end or beside another, no notice's words.
bool mayBeHeld(std::string_view name) {
    if (MyTD_Utils::foldSpaces(name) != name) return false;
    bool latin = false;
    bool drawnAs = false;
    for (size_t i = 0, length = 0; i < name.size(); i += length) {
        const char32_t c = codePointAt(name, i, length);
        if (c < 0x20 || c == 0x7F || readsAsNothing(c)) return false;
        latin = latin || latinLetter(c);
        drawnAs = drawnAs || drawnAsLatin(c);
    }
    if (latin && drawnAs) return false;
    return std::none_of(std::begin(kNoticeWords), std::end(kNoticeWords),
                        [name](std::string_view words) { return name.find(words) != std::string_view::npos; });
}

}  // namespace

std::string MyTD_Users_NameBackfill::holdUnheldNames(platform::World& world) {
    auto& server = world.shared<platform::cloud::DatabaseServer>();
    const std::string root = kEnvironmentRootName;
    const json users = server.value(root + "/users");
    const json names = server.value(root + "/users_names");
    if (!users.is_object()) return "no member's name to hold";
    // (account's making, uid, name key) of each member who may hold its name. The account's time is the
    // authentication service's: a profile's own creation time is the member's to write, any past time included.
    const auto& auth = world.shared<platform::cloud::AuthServer>();
    std::vector<std::tuple<int64_t, std::string, std::string>> candidates;
    json changes = json::object();
    size_t released = 0;
    for (const auto& [uid, user] : users.items()) {
        const std::string name = fullnameOf(user);
        if (name.empty()) continue;
        if (!mayBeHeld(name)) {
            // Held from before the rules refused such names: let go, so that no notice speaks in it.
            const std::string key = platform::media::crypto::sha256Hex(name);
            if (names.is_object() && names.value(key, json()) == uid) {
                changes["users_names/" + key] = nullptr;
                ++released;
            }
            continue;
        }
        candidates.emplace_back(auth.accountCreatedAt(uid).value_or(std::numeric_limits<int64_t>::max()), uid,
                                platform::media::crypto::sha256Hex(name));
    }
    std::sort(candidates.begin(), candidates.end());
    std::set<std::string> given;
    for (const auto& [created, uid, key] : candidates) {
        if (given.contains(key)) continue;
        // Held by a member who still carries the name: theirs.
        const json holder = names.is_object() ? names.value(key, json()) : json();
        if (holder.is_string() && users.contains(holder.get<std::string>()) &&
            platform::media::crypto::sha256Hex(fullnameOf(users[holder.get<std::string>()])) == key) {
            given.insert(key);
            continue;
        }
        changes["users_names/" + key] = uid;
        given.insert(key);
    }
    if (changes.empty()) return "every member's name is held";
    if (auto error = server.update(root, changes)) return "members' names not held: " + error->description;
    const std::string held = std::to_string(changes.size() - released) + " members' names held";
    return released == 0 ? held : held + ", " + std::to_string(released) + " let go that no member may take now";
}

}  // namespace tandivo
