/*
 * Derives a user's display name, write form and photo locations from whichever fields are set. The
 * photo methods pass the id on to ChatManager, so a user without an id yields nothing there.
 */
#include "chat_engine/ChatUser.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatManager.h"
#include "platform/foundation/format.h"

namespace tandivo::chat {

ChatUser::ChatUser(std::string id, std::string fullname) : userId(std::move(id)), storedFullname(std::move(fullname)) {}

// A stored name wins even when it is empty; only an absent one leads to the joined names.
std::string ChatUser::fullname() const {
    if (storedFullname) return *storedFullname;
    return platform::format("%@ %@", {firstname, lastname});
}

// Both names and the image address are written even when empty; only an absent id or e-mail leaves
// its key out.
nlohmann::json ChatUser::asDictionary() const {
    nlohmann::json dictionary = nlohmann::json::object();
    if (userId) dictionary["uid"] = *userId;
    dictionary["firstname"] = firstname;
    dictionary["lastname"] = lastname;
    if (email) dictionary["email"] = *email;
    dictionary["imageurl"] = imageurl;
    return dictionary;
}

std::optional<std::string> ChatUser::profileImagePath() const {
    return userId ? ChatManager::profileImagePathOf(*userId) : std::nullopt;
}

std::optional<std::string> ChatUser::profileImageURL() const {
    return userId ? ChatManager::profileImageURLOf(*userId) : std::nullopt;
}

std::optional<std::string> ChatUser::profileThumbImageURL() const {
    return userId ? ChatManager::profileThumbImageURLOf(*userId) : std::nullopt;
}

// The identity test comes first, so a user without an id or e-mail equals itself but not a copy of
// itself.
bool ChatUser::isEqualToUser(const ChatUser& other) const {
    if (this == &other) return true;
    return userId && other.userId && email && other.email && lastname == other.lastname &&
           firstname == other.firstname && *email == *other.email && *userId == *other.userId;
}

}  // namespace tandivo::chat
