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

// Whether the rules let a member take name now: no control character, no line separator, no notice's words.
bool mayBeHeld(std::string_view name) {
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    const bool separator = name.find("\xE2\x80\xA8") != std::string_view::npos || name.find("\xE2\x80\xA9") != std::string_view::npos ||
                           name.find("\xC2\x85") != std::string_view::npos;
    const bool notice = std::any_of(std::begin(kNoticeWords), std::end(kNoticeWords),
                                    [name](std::string_view words) { return name.find(words) != std::string_view::npos; });
    return !control && !separator && !notice;
}

}  // namespace

std::string MyTD_Users_NameBackfill::holdUnheldNames(platform::World& world) {
    auto& server = world.shared<platform::cloud::DatabaseServer>();
    const std::string root = kEnvironmentRootName;
    const json users = server.value(root + "/users");
    const json names = server.value(root + "/users_names");
    if (!users.is_object()) return "no member's name to hold";
    // (creation time, uid, name key) of each member who may hold its name.
    std::vector<std::tuple<int64_t, std::string, std::string>> candidates;
    for (const auto& [uid, user] : users.items()) {
        const std::string name = fullnameOf(user);
        if (name.empty() || !mayBeHeld(name)) continue;
        const json created = user.value("/public/details/timestamp_creation"_json_pointer, json());
        candidates.emplace_back(created.is_number_integer() ? created.get<int64_t>() : std::numeric_limits<int64_t>::max(), uid,
                                platform::media::crypto::sha256Hex(name));
    }
    std::sort(candidates.begin(), candidates.end());
    json changes = json::object();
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
    return std::to_string(changes.size()) + " members' names held";
}

}  // namespace tandivo
