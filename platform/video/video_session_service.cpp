/*
 * Serves video session ids, access tokens and the World's time over loopback HTTP. Session and
 * token requests go through admit, which checks the parameters, then the checksum, then the
 * timestamp; the admitted checksum and the output pass then go into sealing the answer. Rooms
 * requests take another path: a verified identity token admits them and the answer is plain text.
 * Tokens issued by either route or by issueToken land in the same tokens_ book, which tokenUser
 * and tokenValid consult. The constructor starts the server last, because its handlers need the
 * passes, the window and the book.
 */
#include "platform/video/video_session_service.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/foundation/log.h"
#include "platform/foundation/world_settings.h"
#include "platform/media/crypto.h"
#include "platform/runtime/world.h"
#include "platform/video/video_session_cipher.h"
#include "platform/video/video_settings.h"

namespace platform::video {
namespace crypto = platform::media::crypto;
namespace {

constexpr const char* kErrorDomain = "tandivo.video";
constexpr int64_t kDefaultWindowMs = 5 * 60 * 1000;
constexpr int64_t kDefaultTokenLifetimeMs = 24 * 60 * 60 * 1000;
// Ids and user ids are short texts; anything longer is not a request of the client.
constexpr size_t kMaxValueBytes = 512;
constexpr size_t kSessionIdBytes = 16;

constexpr const char* kTimestampPath = "/timestamp";
constexpr const char* kSession1v1Path = "/session/1v1";
constexpr const char* kSessionGroupPath = "/session/group";
constexpr const char* kTokenPath = "/token";
constexpr const char* kRoomsTokenPath = "/token.php";

// An empty value becomes nullopt, so "no pass" has a single form for admit and for sealing.
std::optional<std::string> passSetting(const World& world, const std::string& key) {
    std::string value = world.setting(key);
    if (value.empty()) return std::nullopt;
    return value;
}

// Filled by position, in the field order of VideoSessionPasses. The four fields share one type, so
// a swapped pair would still compile and mix up the passes.
VideoSessionPasses passesOf(const World& world) {
    return {passSetting(world, "video.session_pwd_input"), passSetting(world, "video.session_pwd_output"),
            passSetting(world, "video.token_pwd_input"), passSetting(world, "video.token_pwd_output")};
}

// The error code carries the HTTP status, which refused() turns back into the status of the
// response; the reason is for the log.
Error refusal(int status, const std::string& reason) {
    return Error{kErrorDomain, status, reason};
}

// Callers pass double braces to get an object: nlohmann reads a list of pairs that each begin with
// a string as keys and values, so {{"timestamp", 5}} becomes {"timestamp":5} and not an array.
net::LoopbackResponse jsonAnswer(const nlohmann::json& body) {
    return {.status = 200, .contentType = "application/json", .body = bytesOf(body.dump())};
}

// The refusal carries no body: nothing of the request, and certainly no value, goes back.
net::LoopbackResponse refused(const std::string& what, const Error& error) {
    systemLog("VideoSessionService: refused a " + what + " request: " + error.description);
    return {.status = static_cast<int>(error.code)};
}

// The sealed value under key, or 500 should the cipher fail: a plain value must never go out in its place.
net::LoopbackResponse sealedAnswer(const std::string& key, const std::string& value,
                                   const std::optional<std::string>& outputPass, const std::string& checksum) {
    const auto sealed = sealAnswer(value, outputPass, checksum);
    if (!sealed) {
        systemLog("VideoSessionService: cannot seal the " + key + " answer");
        return {.status = 500};
    }
    return jsonAnswer({{key, *sealed}});
}

}  // namespace

// What admit hands on. The subject is a conversation id or a session id, depending on the route;
// the checksum is the one computed here, already found equal to the one sent.
struct VideoSessionService::Admitted {
    std::string subject;
    std::string userId;
    std::string checksum;
};

VideoSessionService::VideoSessionService(World& world)
    : world_(world),
      passes_(passesOf(world)),
      windowMs_(positiveSetting(world, "video.timestamp_window_ms", kDefaultWindowMs)),
      tokens_(world, positiveSetting(world, "video.token_lifetime_ms", kDefaultTokenLifetimeMs)) {
    // Both session paths share this handler, so 1v1 and group requests are checked and answered
    // alike.
    const auto session = [this](const net::LoopbackRequest& request) { return answerSession(request); };
    // The handlers capture this and use members initialised before this body runs. None of them
    // reads server_, so a request that arrives before the assignment below still finds what it
    // needs.
    auto started = net::LoopbackServer::start(
        world, {
                   {"GET", kTimestampPath, [this](const net::LoopbackRequest&) { return answerTime(); }},
                   {"GET", kSession1v1Path, session},
                   {"GET", kSessionGroupPath, session},
                   {"GET", kTokenPath, [this](const net::LoopbackRequest& request) { return answerToken(request); }},
                   {"GET", kRoomsTokenPath, [this](const net::LoopbackRequest& request) { return answerRoomsToken(request); }},
               });
    // A failed start does not throw. The object stays alive with server_ null and startError_ set,
    // which addresses() relies on when it dereferences the error; issuing and checking tokens do
    // not need the server.
    if (!started.ok()) {
        startError_ = started.error;
        systemLog("VideoSessionService: not serving: " + started.error->text());
        return;
    }
    server_ = std::move(*started.value);
}

VideoSessionService::~VideoSessionService() = default;

Result<VideoSessionAddresses> VideoSessionService::addresses() const {
    if (!server_) return Result<VideoSessionAddresses>::failure(*startError_);
    return Result<VideoSessionAddresses>::success(
        {server_->url(kTimestampPath), server_->url(kSession1v1Path), server_->url(kSessionGroupPath), server_->url(kTokenPath),
         server_->url(kRoomsTokenPath)});
}

std::string VideoSessionService::issueToken(const std::string& sessionId, const std::string& userId) {
    return tokens_.issue(sessionId, userId, world_.nowMs());
}

std::optional<std::string> VideoSessionService::tokenUser(const std::string& token, const std::string& sessionId) const {
    return tokens_.userOf(token, sessionId, world_.nowMs());
}

bool VideoSessionService::tokenValid(const std::string& token, const std::string& sessionId,
                                     const std::string& userId) const {
    return tokens_.valid(token, sessionId, userId, world_.nowMs());
}

net::LoopbackResponse VideoSessionService::answerTime() const {
    return jsonAnswer({{"timestamp", world_.nowMs()}});
}

net::LoopbackResponse VideoSessionService::answerSession(const net::LoopbackRequest& request) const {
    const auto admitted = admit(request, "conversationId", passes_.sessionInput);
    if (!admitted.ok()) return refused("session", *admitted.error);
    // The id is random and not derived from the conversation id, so two requests for one
    // conversation get two different ids. The 16 bytes become 32 hex digits.
    const std::string sessionId = crypto::hex(crypto::randomBytes(world_, kSessionIdBytes));
    return sealedAnswer("sessionId", sessionId, passes_.sessionOutput, admitted.value->checksum);
}

net::LoopbackResponse VideoSessionService::answerToken(const net::LoopbackRequest& request) {
    const auto admitted = admit(request, "sessionId", passes_.tokenInput);
    if (!admitted.ok()) return refused("token", *admitted.error);
    // The grant enters the book before sealing is tried. Should sealing fail and answer 500, the
    // grant stays there until it has expired and a later issue drops it.
    const std::string token = tokens_.issue(admitted.value->subject, admitted.value->userId, world_.nowMs());
    return sealedAnswer("token", token, passes_.tokenOutput, admitted.value->checksum);
}

net::LoopbackResponse VideoSessionService::answerRoomsToken(const net::LoopbackRequest& request) {
    const auto header = request.headers.find("authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // The limit of 4 * 512 = 2048 bytes applies to the whole header value, including the 7 bytes
    // of "Bearer ". The comparison with end() has to come first, since the other conditions read
    // through the iterator.
    if (header == request.headers.end() || !header->second.starts_with(kBearer) || header->second.size() > kMaxValueBytes * 4) {
        return refused("rooms token", refusal(401, "no identity token"));
    }
    const auto claims = world_.shared<cloud::AuthServer>().verifyIdToken(header->second.substr(kBearer.size()));
    if (!claims.ok()) return refused("rooms token", refusal(401, "the identity token is not valid"));
    // The user is the uid from the verified claims, not a value the request names. The grant is
    // bound to kRoomsGrant in place of a session id, so tokenUser finds it only when asked with
    // that text.
    return {.status = 200, .contentType = "text/plain", .body = bytesOf(tokens_.issue(kRoomsGrant, claims.value->uid, world_.nowMs()))};
}

Result<VideoSessionService::Admitted> VideoSessionService::admit(const net::LoopbackRequest& request,
                                                                 const std::string& subjectName,
                                                                 const std::optional<std::string>& inputPass) const {
    using Answer = Result<Admitted>;
    std::map<std::string, std::string> values;
    // The first parameter that fails in this order decides the refusal. An empty value counts as
    // missing, and 512 bytes still pass while 513 do not.
    for (const std::string& name : {subjectName, std::string("userId"), std::string("timestamp"), std::string("checksum")}) {
        const auto it = request.query.find(name);
        if (it == request.query.end() || it->second.empty()) return Answer::failure(refusal(400, "missing " + name));
        if (it->second.size() > kMaxValueBytes) return Answer::failure(refusal(400, "oversized " + name));
        values[name] = it->second;
    }
    const auto timestamp = decimal(values["timestamp"]);
    if (!timestamp) return Answer::failure(refusal(400, "timestamp is not a whole number"));
    // The parsed number goes into the checksum, not the text sent, so "007" counts as 7. The
    // comparison takes constant time, so its duration does not tell how many leading characters
    // matched.
    const std::string expected = requestChecksum(values[subjectName], *timestamp, inputPass.value_or(""), values["userId"]);
    if (!crypto::constantTimeEquals(expected, values["checksum"])) return Answer::failure(refusal(403, "wrong checksum"));
    // The distance in unsigned arithmetic, where it is exact: a timestamp near the 64-bit limits cannot
    // overflow its way into the window.
    const int64_t now = world_.nowMs();
    const auto [low, high] = std::minmax(now, *timestamp);
    const uint64_t distance = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    // The limit is inclusive and the same for past and future. With the default window of 300000
    // ms and a World time of 1000000, the timestamps 700000 and 1300000 pass and 699999 is
    // refused.
    if (distance > static_cast<uint64_t>(windowMs_)) return Answer::failure(refusal(403, "timestamp outside the window"));
    return Answer::success({values[subjectName], values["userId"], expected});
}

}  // namespace platform::video
