#pragma once
// A Device's client of the authentication service: sign-up, sign-in (password or custom token), password
// reset, sign-out, the current user, identity tokens and state listeners. It keeps the Device's Credentials
// (user id and identity token, renewed before they expire) and keeps the signed-in session in an owner-only
// file of the Device's library folder (a refresh token, never the password), so a restarted Device is still
// signed in. Owned by the Device (device.shared<AuthClient>()); callable from any thread. Completions and
// listeners run later on the Device's main queue, the listeners in the order the session changed whichever
// threads changed it; when the Device is cut off, requests fail with NetworkError.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cloud/auth/records.h"
#include "platform/cloud/detail/client_listeners.h"
#include "platform/foundation/error.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class AuthServer;

class AuthClient {
public:
    using UserCompletion = std::function<void(const Result<AuthUser>&)>;
    using ErrorCompletion = std::function<void(const OptionalError&)>;
    using TokenCompletion = std::function<void(const Result<std::string>&)>;
    using StateListener = std::function<void(const std::optional<AuthUser>&)>;

    // Restores the saved session, if any: the user is signed in at once; a session the service has ended
    // since is dropped.
    explicit AuthClient(Device& device);
    AuthClient(const AuthClient&) = delete;
    AuthClient& operator=(const AuthClient&) = delete;

    // The signed-in user, or nothing.
    std::optional<AuthUser> currentUser() const;

    // Creates the account and signs it in. Errors: see AuthServer::signUp.
    void signUp(const std::string& email, const std::string& password, UserCompletion completion);
    void signIn(const std::string& email, const std::string& password, UserCompletion completion);
    void signInWithCustomToken(const std::string& customToken, UserCompletion completion);
    void sendPasswordReset(const std::string& email, ErrorCompletion completion);
    // Signs out at once: Credentials cleared, the saved session deleted, the session ended at the service.
    // Answers an error only when the saved session could not be deleted.
    OptionalError signOut();

    // The current identity token, renewed first when forceRefresh or when it is close to expiring.
    // NoSignedInUser when nobody is signed in.
    void idToken(bool forceRefresh, TokenCompletion completion);

    // listener gets the current user (or nothing) first, then every change of who is signed in.
    Subscription addStateListener(StateListener listener);

private:
    // Requests that open a session on the server (sign-up, sign-in, custom token).
    void openSession(std::function<Result<AuthSession>(AuthServer&)> request, UserCompletion completion);
    // Takes session as the signed-in one, unless expectedGeneration no longer matches (the session it was
    // made for was replaced or ended meanwhile). Answers whether it was taken.
    bool adopt(const AuthSession& session, std::optional<uint64_t> expectedGeneration);
    // Ends the signed-in session (when expectedGeneration still matches); answers the file error, if any.
    OptionalError endSession(std::optional<uint64_t> expectedGeneration, bool revokeAtServer);
    // Exchanges the refresh token of session `generation` for a fresh identity token.
    void renew(uint64_t generation, TokenCompletion completion);
    void scheduleRenewal(const AuthSession& session, uint64_t generation);
    // Makes the Device's Credentials match session_.
    void publishCredentials();
    void renewIfWaiting();
    void revoke(const std::string& refreshToken);

    Device& device_;
    AuthServer& server_;
    std::filesystem::path sessionFile_;
    bool sessionFileUnusable_ = false;  // there but unusable at construction: never replaced nor removed
    ClientListeners<std::optional<AuthUser>> listeners_;

    mutable RankedMutex mutex_;
    std::optional<AuthSession> session_;  // guarded by mutex_
    uint64_t generation_ = 0;             // guarded by mutex_; changes with every change of session_
    Cancellable renewal_;                 // guarded by mutex_
    bool renewWhenReachable_ = false;     // guarded by mutex_: a renewal failed for want of the network
    Subscription reachability_;
};

}  // namespace platform::cloud
