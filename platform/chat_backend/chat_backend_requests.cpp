/*
 * Serves the backend's HTTP routes by running each request through one admission step before any
 * data is touched. Admission yields the caller's uid, and the handlers build their database and
 * storage paths from it. Refusals travel as an Error whose code is the HTTP status, so a single
 * helper can log them and turn them into responses. The object keeps no state between requests
 * beyond its reference to the World.
 */
#include "platform/chat_backend/chat_backend_requests.h"

#include <nlohmann/json.hpp>

#include "platform/chat_backend/chat_profile_thumbnails.h"
#include "platform/chat_backend/chat_tree.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/path.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/storage/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {
namespace {

constexpr const char* kBearer = "Bearer ";

// The status doubles as the error code, which refused() casts back for the response.
Error refusal(int status, const std::string& reason) {
    return Error{"tandivo.chat_backend", status, reason};
}

// No part of the request, the token least of all, goes into the log line.
net::LoopbackResponse refused(const net::LoopbackRequest& request, const Error& error) {
    systemLog("ChatBackendService: refused a " + request.method + " request: " + error.description);
    return {.status = static_cast<int>(error.code)};
}

}  // namespace

std::vector<net::LoopbackRoute> ChatBackendRequests::routes() {
    // One handler serves both archiving routes, because their patterns capture the same two values
    // in the same order: tenant, then conversation.
    const auto archiving = [this](const net::LoopbackRequest& request) { return archive(request); };
    return {{"DELETE", "/api/([^/]+)/conversations/([^/]+)", archiving},
            {"PUT", "/supportapi/([^/]+)/groups/([^/]+)", archiving},
            {"DELETE", "/api/([^/]+)/photo", [this](const net::LoopbackRequest& request) { return deletePhoto(request); }}};
}

// Checks run in the order size, token, keys, so an oversized body is turned away before the token
// is verified, and keys are looked at only for a verified caller.
Result<std::string> ChatBackendRequests::admit(const net::LoopbackRequest& request) const {
    // A body of exactly 65536 bytes still passes; one byte more gets 400.
    if (request.body.size() > kMaxBodyBytes) return Result<std::string>::failure(refusal(400, "body too large"));
    const auto header = request.headers.find("authorization");
    // rfind with position 0 matches only at the start of the value, so it is a prefix test.
    if (header == request.headers.end() || header->second.rfind(kBearer, 0) != 0) {
        return Result<std::string>::failure(refusal(401, "no bearer token"));
    }
    // Drops the seven characters of the prefix, space included: "Bearer abc" leaves "abc".
    const auto claims = world_.shared<cloud::AuthServer>().verifyIdToken(header->second.substr(std::string(kBearer).size()));
    if (!claims.ok()) return Result<std::string>::failure(refusal(401, "token refused: " + claims.error->description));
    // The server hands the captures percent-decoded; each must name one node of the tree.
    for (const auto& key : request.matches) {
        // An encoded slash, as in "a%2Fb", arrives as "a/b", which in a path would mean two nodes
        // instead of one.
        if (auto error = cloud::validateKey(key)) return Result<std::string>::failure(refusal(400, error->description));
    }
    return Result<std::string>::success(claims.value->uid);
}

net::LoopbackResponse ChatBackendRequests::archive(const net::LoopbackRequest& request) const {
    const auto caller = admit(request);
    if (!caller.ok()) return refused(request, *caller.error);
    // at(0) and at(1) rely on the two captures of the archiving patterns; a route with fewer would
    // throw here.
    const std::string& tenant = request.matches.at(0);
    const std::string& conversation = request.matches.at(1);
    auto& database = world_.shared<cloud::DatabaseServer>();
    const std::string user = chatPath({tenantRoot(tenant), "users", *caller.value});
    const nlohmann::json row = database.value(chatPath({user, "conversations", conversation}));
    // A repeated request also ends here, since the first one has already moved the row away.
    if (row.is_null()) return refused(request, refusal(404, "no such conversation"));
    // Both paths are relative to the user's node, and the null removes the old row. Sending the
    // removal and the archived copy in one update keeps the conversation from being lost or listed
    // twice between two writes.
    const nlohmann::json changes = {{chatPath({"conversations", conversation}), nullptr},
                                    {chatPath({"archived_conversations", conversation}), row}};
    if (auto error = database.update(user, changes)) return refused(request, refusal(500, error->description));
    return {.status = 200};
}

net::LoopbackResponse ChatBackendRequests::deletePhoto(const net::LoopbackRequest& request) const {
    const auto caller = admit(request);
    if (!caller.ok()) return refused(request, *caller.error);
    // The path comes from the token's uid alone; the tenant in the address is checked as a key but
    // plays no part in it.
    const std::string photo = chatPath({ChatProfileThumbnails::kFolder, *caller.value, ChatProfileThumbnails::kPhoto});
    // The thumbnail follows through the file observer.
    if (auto error = world_.shared<cloud::StorageServer>().deleteFile(photo)) {
        // Whatever error the storage server gives for the deletion is answered as 404, with its
        // description kept for the log.
        return refused(request, refusal(404, error->description));
    }
    return {.status = 200};
}

}  // namespace platform::chat_backend
