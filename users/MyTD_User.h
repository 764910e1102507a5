#pragma once
// A whole member node (users/<uid>): the public part every member may read and the private part only the
// member's own device uses, with the user id it belongs to kept on the device only. A plain value holder
// record (MyTD_Record): the logged-user manager and the screens assemble it; one thread at a time per copy.
#include <optional>
#include <string>
#include <utility>

#include "core/MyTD_Record.h"
#include "users/MyTD_User_Private.h"
#include "users/MyTD_User_Public.h"

namespace tandivo {

struct MyTD_User : MyTD_Record<MyTD_User> {
    // Never serialised, never taken from a dictionary, untouched by reset.
    std::optional<std::string> userId;
    // A new record holds both parts, reset; the logged-user manager leaves a part none when it is not stored.
    std::optional<MyTD_User_Public> userPublic = MyTD_User_Public{};
    std::optional<MyTD_User_Private> userPrivate = MyTD_User_Private{};

    MyTD_User() = default;
    explicit MyTD_User(std::string initialUserId) : userId(std::move(initialUserId)) {}

    // The same member as far as the screens tell: equal last name, first name and user id (an absent public
    // part counts as empty names). operator== compares every field.
    bool isEqualToUser(const MyTD_User& other) const;

    static const MyTD_RecordDescriptor<MyTD_User>& descriptor();
    bool operator==(const MyTD_User&) const = default;
};

}  // namespace tandivo
