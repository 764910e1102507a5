#pragma once
// The chat backend's calls: archiving a conversation, archiving and closing a support conversation, and
// deleting the caller's profile photo, each authorised with the signed-in user's identity token as a
// bearer token (the backend knows the user by it). Stateless; called on the Device's main queue, with the
// engine configured. Completions run on the main queue and get nothing on success, else the error: no
// backend address, an address the token may not go to, no identity token, the transport's error, or a
// status outside 2xx (the error then carries the status under userInfo["status"]).
#include <functional>
#include <string>

#include "platform/foundation/error.h"

namespace tandivo::chat {

struct ChatConversation;

class ChatService {
public:
    using Completion = std::function<void(const platform::OptionalError& error)>;

    // DELETE <base>/api/<tenant>/conversations/<id> (the configured path).
    static void archiveConversation(const ChatConversation& conversation, Completion completion);
    // PUT <base>/supportapi/<tenant>/groups/<id> (the configured path), for ids beginning "support-group-".
    static void archiveAndCloseSupportConversation(const ChatConversation& conversation, Completion completion);
    // DELETE <base><delete path with the tenant>: the backend deletes the caller's own photo.
    static void deleteProfilePhoto(const std::string& profileId, Completion completion);

    // The requests' full addresses; tenant and ids enter as percent-escaped path segments. The profile id
    // takes no part in its address.
    static std::string archiveConversationService(const std::string& conversationId);
    static std::string archiveAndCloseSupportConversationService(const std::string& conversationId);
    static std::string deleteProfilePhotoService(const std::string& profileId);

private:
    struct Call;
    static void send(const Call& call, Completion completion);
};

}  // namespace tandivo::chat
