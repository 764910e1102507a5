#pragma once
// Asks the public-users manager for the profile of a message's sender; found runs only when one comes
// back, on whatever queue the manager answers (callers hop to the main queue before touching views).
#include <functional>
#include <string>

#include "users/MyTD_User_Public.h"

namespace tandivo {

void requestSenderProfile(const std::string& senderId, std::function<void(const MyTD_User_Public&)> found);

}  // namespace tandivo
