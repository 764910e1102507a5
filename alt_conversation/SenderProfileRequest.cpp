/*
 * Looks up a sender's public profile and passes it to the caller's callback. A missing manager or
 * an answer without a user ends with no call at all, so no caller may wait for found.
 */
#include "alt_conversation/SenderProfileRequest.h"

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

void requestSenderProfile(const std::string& senderId, std::function<void(const MyTD_User_Public&)> found) {
    const auto users = MyTandivo::dataManager().usersPublicManager();
    if (!users) return;
    users->getUserPublic(senderId, [found = std::move(found)](const std::optional<MyTD_User_Public>& user,
                                                              const std::optional<platform::Error>&) {
        if (user) found(*user);
    });
}

}  // namespace tandivo
