#pragma once
// The World's video session service: on a loopback HTTP port it tells its time, creates video session ids
// for new conversations and access tokens for a user in a session, answering the last two sealed with the
// configured output pass, exactly as the application's video session client asks and decrypts. A World
// service (world.shared<VideoSessionService>()) that starts its server when it is made; every method is
// thread-safe and answers at once.
//
// Requests (GET, query values percent-encoded, checked decoded):
//   <timestamp>                                   -> 200 {"timestamp": World time in ms}
//   <session1v1> or <sessionGroup> ?conversationId=&userId=&timestamp=&checksum=   -> 200 {"sessionId": sealed}
//   <token> ?sessionId=&userId=&timestamp=&checksum=                               -> 200 {"token": sealed}
//   <roomsToken> with "Authorization: Bearer <identity token>"                     -> 200 text/plain rooms token
// checksum is requestChecksum() with the request's input pass. A missing, empty, oversized or malformed
// parameter answers 400; a wrong checksum or a timestamp outside the window answers 403; neither has a body.
// A rooms token is issued only for the member the identity token proves; without one the answer is 401.
//
// Settings: "video.session_pwd_input", "video.session_pwd_output", "video.token_pwd_input",
// "video.token_pwd_output" (the pass values; empty or unset: none), "video.timestamp_window_ms" (how far a
// request's timestamp may be from World time, default 5 minutes), "video.token_lifetime_ms" (default 24 hours).
// All are read once, when the service is made.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/net/loopback_server.h"
#include "platform/video/video_token_book.h"

namespace platform {
class World;
}

namespace platform::video {

// Where the service answers: "http://127.0.0.1:<port>/..." for each request.
struct VideoSessionAddresses {
    std::string timestamp;
    std::string session1v1;    // session creation for conversations of the type "1_V_1"
    std::string sessionGroup;  // session creation for every other type
    std::string token;
    std::string roomsToken;  // "/token.php": the rooms layer's token of the signed-in member
};

// What a rooms token is issued for in place of a session: any room of the rooms layer.
inline constexpr const char* kRoomsGrant = "rooms";

// The pass values the service uses; nullopt where none is configured (then the client must not have one).
struct VideoSessionPasses {
    std::optional<std::string> sessionInput;
    std::optional<std::string> sessionOutput;
    std::optional<std::string> tokenInput;
    std::optional<std::string> tokenOutput;
};

class VideoSessionService {
public:
    explicit VideoSessionService(World& world);
    ~VideoSessionService();
    VideoSessionService(const VideoSessionService&) = delete;
    VideoSessionService& operator=(const VideoSessionService&) = delete;

    // The four addresses, or the error that kept the server from starting.
    Result<VideoSessionAddresses> addresses() const;
    const VideoSessionPasses& passes() const { return passes_; }

    // World side, for fixtures and the walk (no Device reaches it): a token for userId in sessionId, as the
    // token request would answer it before sealing.
    std::string issueToken(const std::string& sessionId, const std::string& userId);
    // The user a live (unexpired, World time) token of sessionId was handed out for; nullopt otherwise.
    std::optional<std::string> tokenUser(const std::string& token, const std::string& sessionId) const;
    // True when token was handed out for exactly this session and user and has not expired in World time.
    bool tokenValid(const std::string& token, const std::string& sessionId, const std::string& userId) const;

private:
    struct Admitted;
    net::LoopbackResponse answerTime() const;
    net::LoopbackResponse answerSession(const net::LoopbackRequest& request) const;
    net::LoopbackResponse answerToken(const net::LoopbackRequest& request);
    net::LoopbackResponse answerRoomsToken(const net::LoopbackRequest& request);
    // The request's subject, user and checksum once its parameters, checksum and timestamp pass; else the
    // refusal, its HTTP status as the error code.
    Result<Admitted> admit(const net::LoopbackRequest& request, const std::string& subjectName,
                           const std::optional<std::string>& inputPass) const;

    World& world_;
    const VideoSessionPasses passes_;
    const int64_t windowMs_;
    VideoTokenBook tokens_;
    OptionalError startError_;
    std::unique_ptr<net::LoopbackServer> server_;  // last: stopped, its calls finished, before the rest goes
};

}  // namespace platform::video
