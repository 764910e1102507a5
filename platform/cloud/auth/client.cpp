#include "platform/cloud/auth/client.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/service_call.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

// Queued work captures `this`: every task of this client carries its Device, the runtime drops such tasks
// once the Device is gone, and the client lives exactly as long as its Device.

namespace platform::cloud {
namespace {

constexpr const char* kSessionFileName = "auth_session.json";

Error networkError() { return authError(AuthError::NetworkError, "The Device cannot reach the authentication service."); }

bool isNetworkError(const Error& error) {
    return error.domain == kAuthErrorDomain && error.code == static_cast<int>(AuthError::NetworkError);
}
bool isEndedSession(const Error& error) {
    return error.domain == kAuthErrorDomain && error.code == static_cast<int>(AuthError::InvalidUserToken);
}

// The saved session: who is signed in and the refresh token, never the password nor the identity token; one
// record with its check, so that a byte the disk changed signs the member out rather than in as another.
// The session a kept file holds; why not when it holds none (damaged, or of another shape).
Result<AuthSession> savedSessionOf(const Bytes& bytes) {
    const auto document = checkedRecordOf(textOf(bytes));
    if (document.is_discarded()) return Result<AuthSession>::failure(Error{"json", 0, "its check does not match, or it is no JSON"});
    try {
        AuthSession session;
        session.user = AuthUser{document.at("uid").get<std::string>(), document.at("email").get<std::string>(),
                                document.value("emailVerified", false)};
        session.refreshToken = document.at("refreshToken").get<std::string>();
        return Result<AuthSession>::success(std::move(session));
    } catch (const nlohmann::json::exception& error) {
        return Result<AuthSession>::failure(Error{"json", error.id, error.what()});
    }
}

OptionalError saveSession(const std::filesystem::path& file, const AuthSession& session) {
    const nlohmann::json document{{"uid", session.user.uid},
                                  {"email", session.user.email},
                                  {"emailVerified", session.user.emailVerified},
                                  {"refreshToken", session.refreshToken}};
    return writeFileAtomically(file, bytesOf(checkedRecordLine(document)), 0600);
}

OptionalError removeSavedSession(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) return posixError(error.value(), "remove", file);
    return std::nullopt;
}

// An identity token is renewed once nine tenths of its lifetime have passed.
int64_t renewalAtMs(const AuthSession& session) {
    return session.idTokenIssuedAtMs + (session.idTokenExpiresAtMs - session.idTokenIssuedAtMs) * 9 / 10;
}

}  // namespace

AuthClient::AuthClient(Device& device)
    : device_(device),
      server_(device.world().shared<AuthServer>()),
      sessionFile_(device.libraryFolder() / kSessionFileName),
      mutex_(lock_rank::kCloudClient, "AuthClient") {
    reachability_ = device.observeReachability([this](bool reachable) {
        if (reachable) postToMain(device_, [this] { renewIfWaiting(); });
    });
    constexpr uint64_t kMaxBytes = 64 * 1024;  // one member's session
    const auto kept = readKeptFile(sessionFile_, {kMaxBytes, "AuthClient"});
    if (!kept.ok()) {
        sessionFileUnusable_ = true;
        systemLog("AuthClient: the saved session cannot be used and is left as it is; signed out: " + kept.error->description);
        return;
    }
    if (!*kept.value) return;
    const auto read = savedSessionOf(**kept.value);
    if (!read.ok()) {
        // Signed out; kept aside rather than replaced by the next session, for a look.
        sessionFileUnusable_ = setDamagedFileAside(sessionFile_, "AuthClient", read.error->description).has_value();
        return;
    }
    const auto& saved = read.value;
    if (device.reachable()) {
        auto answer = server_.refresh(saved->refreshToken);
        if (answer.ok()) {
            {
                std::lock_guard lock(mutex_);
                session_ = *saved;
            }
            adopt(*answer.value, std::nullopt);
            return;
        }
        if (isEndedSession(*answer.error)) {
            if (auto removed = removeSavedSession(sessionFile_)) {
                systemLog("AuthClient: the ended session's file cannot be removed: " + removed->text());
            }
            return;
        }
    }
    // Signed in from the saved session; the identity token follows once the service answers.
    {
        std::lock_guard lock(mutex_);
        session_ = *saved;
        renewWhenReachable_ = true;
    }
    publishCredentials();
}

std::optional<AuthUser> AuthClient::currentUser() const {
    std::lock_guard lock(mutex_);
    if (!session_) return std::nullopt;
    return session_->user;
}

void AuthClient::signUp(const std::string& email, const std::string& password, UserCompletion completion) {
    openSession([email, password](AuthServer& server) { return server.signUp(email, password); }, std::move(completion));
}

void AuthClient::signIn(const std::string& email, const std::string& password, UserCompletion completion) {
    openSession([email, password](AuthServer& server) { return server.signIn(email, password); }, std::move(completion));
}

void AuthClient::signInWithCustomToken(const std::string& customToken, UserCompletion completion) {
    openSession([customToken](AuthServer& server) { return server.signInWithCustomToken(customToken); }, std::move(completion));
}

void AuthClient::openSession(std::function<Result<AuthSession>(AuthServer&)> request, UserCompletion completion) {
    callService(
        device_, Result<AuthSession>::failure(networkError()),
        [&server = server_, request = std::move(request)] { return request(server); },
        [this, completion = std::move(completion)](const Result<AuthSession>& answer) {
            if (answer.ok()) adopt(*answer.value, std::nullopt);
            if (!completion) return;
            completion(answer.ok() ? Result<AuthUser>::success(answer.value->user) : Result<AuthUser>::failure(*answer.error));
        });
}

void AuthClient::sendPasswordReset(const std::string& email, ErrorCompletion completion) {
    callService(
        device_, OptionalError(networkError()), [&server = server_, email] { return server.sendPasswordReset(email); },
        [completion = std::move(completion)](const OptionalError& error) {
            if (completion) completion(error);
        });
}

OptionalError AuthClient::signOut() { return endSession(std::nullopt, true); }

void AuthClient::idToken(bool forceRefresh, TokenCompletion completion) {
    std::optional<Result<std::string>> answer;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!session_) {
            answer = Result<std::string>::failure(authError(AuthError::NoSignedInUser, "Nobody is signed in."));
        } else if (!forceRefresh && !session_->idToken.empty() && device_.world().nowMs() < renewalAtMs(*session_)) {
            answer = Result<std::string>::success(session_->idToken);
        }
        generation = generation_;
    }
    if (!answer) return renew(generation, std::move(completion));
    if (completion) postToMain(device_, [completion = std::move(completion), answer = std::move(*answer)] { completion(answer); });
}

Subscription AuthClient::addStateListener(StateListener listener) {
    // The user read, the listener registered and its first call posted under the lock: a change made meanwhile
    // on another thread is either in that first call or posted after it.
    std::lock_guard lock(mutex_);
    return listeners_.add(device_, std::move(listener), std::optional<std::optional<AuthUser>>(currentUser()));
}

bool AuthClient::adopt(const AuthSession& session, std::optional<uint64_t> expectedGeneration) {
    std::optional<AuthSession> previous;
    uint64_t generation = 0;
    {
        // The saved session changes under the lock, so that it always matches session_; the listeners' call is
        // posted under it, so that they hear the changes in the order session_ took them.
        std::lock_guard lock(mutex_);
        if (expectedGeneration && *expectedGeneration != generation_) return false;
        previous = std::exchange(session_, session);
        generation = ++generation_;
        renewal_.cancel();
        renewWhenReachable_ = false;
        if (!previous || previous->refreshToken != session.refreshToken) {
            if (sessionFileUnusable_) {
                systemLog("AuthClient: the session file cannot be used, the session will not survive a restart");
            } else if (auto error = saveSession(sessionFile_, session)) {
                systemLog("AuthClient: the session cannot be saved and will not survive a restart: " + error->text());
            }
        }
        if (!previous || previous->user != session.user) listeners_.post(device_, session.user);
    }
    if (previous && previous->refreshToken != session.refreshToken) revoke(previous->refreshToken);
    publishCredentials();
    scheduleRenewal(session, generation);
    return true;
}

OptionalError AuthClient::endSession(std::optional<uint64_t> expectedGeneration, bool revokeAtServer) {
    std::optional<AuthSession> previous;
    OptionalError error;
    {
        std::lock_guard lock(mutex_);
        if (expectedGeneration && *expectedGeneration != generation_) return std::nullopt;
        previous = std::exchange(session_, std::nullopt);
        ++generation_;
        renewal_.cancel();
        renewWhenReachable_ = false;
        if (!sessionFileUnusable_) error = removeSavedSession(sessionFile_);
        if (previous) listeners_.post(device_, std::nullopt);  // under the lock, as in adopt()
    }
    publishCredentials();
    if (previous && revokeAtServer) revoke(previous->refreshToken);
    return error;
}

void AuthClient::publishCredentials() {
    // Set outside the lock (observers may take any lock); when the session changed meanwhile, the value is
    // set again, so the last one set always matches the session.
    while (true) {
        uint64_t generation = 0;
        CredentialsValue value;
        {
            std::lock_guard lock(mutex_);
            generation = generation_;
            if (session_) {
                const int64_t renewAt = session_->idToken.empty() ? 0 : renewalAtMs(*session_);
                value = CredentialsValue{session_->user.uid, session_->idToken, renewAt};
            }
        }
        device_.credentials().set(value);
        std::lock_guard lock(mutex_);
        if (generation == generation_) return;
    }
}

void AuthClient::renew(uint64_t generation, TokenCompletion completion) {
    std::string refreshToken;
    {
        std::lock_guard lock(mutex_);
        if (session_ && generation == generation_) refreshToken = session_->refreshToken;
    }
    if (refreshToken.empty()) {
        if (completion) {
            postToMain(device_, [completion = std::move(completion)] {
                completion(Result<std::string>::failure(authError(AuthError::NoSignedInUser, "Nobody is signed in.")));
            });
        }
        return;
    }
    callService(
        device_, Result<AuthSession>::failure(networkError()),
        [&server = server_, refreshToken] { return server.refresh(refreshToken); },
        [this, generation, completion = std::move(completion)](const Result<AuthSession>& answer) {
            if (answer.ok()) {
                adopt(*answer.value, generation);
                if (completion) completion(Result<std::string>::success(answer.value->idToken));
                return;
            }
            if (isNetworkError(*answer.error)) {
                std::lock_guard lock(mutex_);
                if (generation == generation_) renewWhenReachable_ = true;
            } else if (isEndedSession(*answer.error)) {
                // Ended elsewhere (a password reset): this Device is signed out.
                if (auto ended = endSession(generation, false)) {
                    systemLog("AuthClient: the ended session's file cannot be removed: " + ended->text());
                }
            }
            if (completion) completion(Result<std::string>::failure(*answer.error));
        });
}

void AuthClient::scheduleRenewal(const AuthSession& session, uint64_t generation) {
    const int64_t delayMs = std::max<int64_t>(0, renewalAtMs(session) - device_.world().nowMs());
    DeviceScope scope(device_);
    Cancellable timer = device_.mainQueue().after(delayMs, [this, generation] { renew(generation, nullptr); });
    std::lock_guard lock(mutex_);
    if (generation == generation_) renewal_ = timer;
    else timer.cancel();
}

void AuthClient::renewIfWaiting() {
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!session_ || !renewWhenReachable_) return;
        renewWhenReachable_ = false;
        generation = generation_;
    }
    renew(generation, nullptr);
}

void AuthClient::revoke(const std::string& refreshToken) {
    callService(device_, false, [&server = server_, refreshToken] {
        server.revoke(refreshToken);
        return true;
    }, [](bool) {});
}

}  // namespace platform::cloud
