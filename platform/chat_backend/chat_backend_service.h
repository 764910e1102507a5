#pragma once
// The standalone chat engine's backend, a World service (world.shared<ChatBackendService>()): its HTTP calls
// on a loopback port published as World::serviceAddress(kChatBackendService), and its work on the chat branch
// apps/<tenant>/ of the database and on profile photos, driven by World-side observers of the database's
// commits and the storage's files. It keeps no state beyond the tree and the files: at start it delivers the
// messages a stop left undelivered. Its own writes are World-side, so they drive nothing of it again.
//
// What members' writes set off (ChatCommitHandler; ChatMessageDelivery and ChatGroupSync hold the rules):
//   users/<me>/messages/<conv>/<id> created          -> delivered once, stamped "sender", "recipient",
//                                                      "status" 100, "conversationId"; conversation rows
//   users/<me>/messages/<conv>/<id>/status = 200      -> the sender's copy turns 250
//   users/<me>/conversations/<conv>/is_new = false    -> the other side's messages to me turn 300
//   groups/<g> changed                                -> each member's and former member's copy
//   users/<me>/groups/<g>/name by the owner           -> the main node and every copy
// Stored and deleted profiles/<id>/photo.jpg: ChatProfileThumbnails. Contacts: updateContact.
// Made and dropped on any thread; every method is thread-safe.
#include <memory>
#include <string>

#include "platform/chat_backend/chat_backend_requests.h"
#include "platform/chat_backend/chat_commit_handler.h"
#include "platform/chat_backend/chat_profile_thumbnails.h"
#include "platform/foundation/error.h"
#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace platform::chat_backend {

// One user of a tenant as the contacts branch lists it.
struct ChatContact {
    std::string uid;
    std::string firstname;
    std::string lastname;
    std::string email;
    std::string imageurl;
};

class ChatBackendService {
public:
    explicit ChatBackendService(World& world);
    ~ChatBackendService();
    ChatBackendService(const ChatBackendService&) = delete;
    ChatBackendService& operator=(const ChatBackendService&) = delete;

    // "http://127.0.0.1:<port>", or the error that kept the server from starting.
    Result<std::string> address() const;

    // World side: adds or replaces apps/<tenant>/contacts/<uid> with "timestamp" World time.
    // InvalidArgument for a tenant or uid that is not a database key.
    OptionalError updateContact(const std::string& tenant, const ChatContact& contact);
    // World side, the executable's start: a contact (uid and e-mail) for every account of the World's
    // AuthServer that has none or whose e-mail changed, now and for each account made from now on, while the
    // service lives. Answers how many contacts it wrote now. InvalidArgument for a tenant that is not a key.
    Result<int> keepContacts(const std::string& tenant);

private:
    World& world_;
    // Shared with the observers' queues, which may still be running one when the service goes.
    std::shared_ptr<ChatCommitHandler> commitHandler_;
    std::shared_ptr<ChatProfileThumbnails> thumbnails_;
    ChatBackendRequests requests_;
    OptionalError startError_;
    Subscription commits_;
    Subscription files_;
    Subscription accounts_;
    std::unique_ptr<net::LoopbackServer> server_;  // last: stopped, its calls finished, before the rest goes
};

}  // namespace platform::chat_backend
