#pragma once
// The small steps the data layer's managers share: their method trace, who is logged in on the current
// Device and the manager of their records, and the answer of a call that failed with the generic error. Any thread.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/error.h"

namespace tandivo {

// Traces "<classPrefix><method>" as the current method.
class MyTD_MethodLog {
public:
    constexpr explicit MyTD_MethodLog(std::string_view classPrefix) : classPrefix_(classPrefix) {}
    void operator()(std::string_view method) const;

private:
    std::string_view classPrefix_;
};

class MyTD_User_Logged_Manager;

// The id of the user logged in on the current Device, or none.
std::optional<std::string> loggedUserId();
// The current Device's manager of the logged user's records (made by the data manager at launch).
MyTD_User_Logged_Manager& loggedManager();

// The error of a call that failed for no reason the caller can act on: the generic error, code 0.
platform::Error genericError();

// Answers completion, when there is one, with the generic error (code 0) as its last argument and none
// in every argument before it.
template <class Completion>
void answerGeneric(const Completion& completion) {
    if (!completion) return;
    if constexpr (std::is_invocable_v<const Completion&, std::optional<platform::Error>>) {
        completion(genericError());
    } else {
        completion(std::nullopt, genericError());
    }
}

}  // namespace tandivo
