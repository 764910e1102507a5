#pragma once
// The chat engine's user and contact record: who a session runs for, a conversation's other party, a
// group member. A plain value; any thread, one thread at a time per copy.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tandivo::chat {

struct ChatUser {
    std::optional<std::string> userId;
    std::string firstname;
    std::string lastname;
    std::optional<std::string> storedFullname;  // fullname() falls back to the names when nothing is stored
    std::string imageurl;
    std::optional<std::string> email;
    int64_t createdon = 0;  // seconds since 1970

    ChatUser() = default;
    // A user known by id and full name only (a conversation's other party).
    ChatUser(std::string userId, std::string fullname);

    // The stored full name, else first and last name joined by one blank.
    std::string fullname() const;
    void setFullname(std::string fullname) { storedFullname = std::move(fullname); }
    int64_t createdonAsDateMs() const { return createdon * 1000; }

    // The write form: "uid", "firstname", "lastname", "email", "imageurl", each when set.
    nlohmann::json asDictionary() const;

    // The user's profile photo: storage object, address and thumbnail address (ChatManager's builders).
    std::optional<std::string> profileImagePath() const;
    std::optional<std::string> profileImageURL() const;
    std::optional<std::string> profileThumbImageURL() const;

    // Equal last name, first name, e-mail and id; a field missing on either side makes them unequal.
    bool isEqualToUser(const ChatUser& other) const;
};

}  // namespace tandivo::chat
