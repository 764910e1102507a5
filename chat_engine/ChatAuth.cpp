/*
 * Signs a user in through the current Device's authentication client and hands the outcome on as
 * the engine's own user record. Both sign-in methods differ only in the client call they make;
 * they share one adapter, which turns the service's result into either a user or an error.
 */
#include "chat_engine/ChatAuth.h"

#include "chat_engine/ChatTrace.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// Wraps the caller's completion, moved into the returned closure so it outlives the sign-in call.
// One result leads to one call of it: the error branch returns before the value is read.
platform::cloud::AuthClient::UserCompletion answer(ChatAuth::Completion completion) {
    return [completion = std::move(completion)](const platform::Result<platform::cloud::AuthUser>& result) {
        if (!result.ok()) {
            platform::systemLog(result.error->text());
            completion(std::nullopt, result.error);
            return;
        }
        const auto& signedIn = *result.value;
        // No password or token in the log: only who signed in.
        chatTrace(platform::format("Auth success. email: %@, userid: %@", {signedIn.email, signedIn.uid}));
        ChatUser user;
        user.userId = signedIn.uid;
        // An empty e-mail is not copied, so the record's field keeps its default.
        if (!signedIn.email.empty()) user.email = signedIn.email;
        completion(user, std::nullopt);
    };
}

platform::cloud::AuthClient& authClient() { return platform::Device::current().shared<platform::cloud::AuthClient>(); }

}  // namespace

void ChatAuth::authWithEmail(const std::string& email, const std::string& password, Completion completion) {
    authClient().signIn(email, password, answer(std::move(completion)));
}

void ChatAuth::authWithCustomToken(const std::string& token, Completion completion) {
    authClient().signInWithCustomToken(token, answer(std::move(completion)));
}

}  // namespace tandivo::chat
