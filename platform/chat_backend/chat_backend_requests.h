#pragma once
// The backend's HTTP face, as the engine's client calls it (each with "Authorization: Bearer <identity token>"):
//   DELETE /api/<tenant>/conversations/<id>   archives the caller's conversation <id>
//   PUT    /supportapi/<tenant>/groups/<id>   archives the caller's support-group conversation <id> the same way
//   DELETE /api/<tenant>/photo                deletes the caller's own profiles/<uid>/photo.jpg
// Answers 200 done, 400 for a tenant or id that is not a database key or a body over kMaxBodyBytes, 401 for a
// missing or refused token, 404 for an unknown conversation, photo or path; never a body. The caller is who
// the World's AuthServer says the token belongs to, nothing the request names. Handlers run on the loopback
// server's threads and read and write through the World's thread-safe servers only.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/net/loopback_server.h"

namespace platform {
class World;
}

namespace platform::chat_backend {

class ChatBackendRequests {
public:
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    explicit ChatBackendRequests(World& world) : world_(world) {}

    // The routes above, calling into this object (which must outlive the server).
    std::vector<net::LoopbackRoute> routes();

private:
    net::LoopbackResponse archive(const net::LoopbackRequest& request) const;
    net::LoopbackResponse deletePhoto(const net::LoopbackRequest& request) const;
    // The caller's uid once the body, the token and every captured key pass; else the refusal, its HTTP status
    // as the error code.
    Result<std::string> admit(const net::LoopbackRequest& request) const;

    World& world_;
};

}  // namespace platform::chat_backend
