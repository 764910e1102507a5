#pragma once
// Turns the database's commits under "apps" into the backend's work: which member wrote which record of the
// chat branch, and so which delivery, receipt, read mark or group update follows. Commits made by the World
// (the backend's own writes) set off nothing. Owned by the ChatBackendService and shared with its commit
// observer's queue, which calls it one commit at a time.
#include <string>

#include "platform/chat_backend/chat_group_sync.h"
#include "platform/chat_backend/chat_message_delivery.h"
#include "platform/cloud/database/commit.h"

namespace platform {
class World;
}

namespace platform::chat_backend {

class ChatCommitHandler {
public:
    static constexpr const char* kBranch = "apps";

    explicit ChatCommitHandler(World& world) : delivery_(world), groups_(world) {}

    void committed(const cloud::DatabaseCommit& commit);
    // At start: what a stop left undone, for every tenant of tenants (the value of the branch).
    void recover(const nlohmann::json& tenants);

private:
    void changed(const cloud::DatabaseCommit::Change& change);

    ChatMessageDelivery delivery_;
    ChatGroupSync groups_;
};

}  // namespace platform::chat_backend
