#pragma once
// The errors of live video sessions, in one domain: those the session answers at once and those its
// callbacks carry. Each comes with a description a developer can act on. Any thread.
#include <string>

#include "platform/foundation/error.h"

namespace platform::video {

inline constexpr const char* kVideoSessionErrorDomain = "tandivo.video.session";

enum class VideoErrorCode {
    EmptyToken = 1,         // connect without a token
    AlreadyConnected,       // connect on a session already connecting, connected or ended
    NotConnected,           // publish or subscribe before connected, or after the end
    AlreadyPublishing,      // a second publish, or a publisher already published
    NoCamera,               // publish on a Device without a camera
    NameNotOwn,             // a publisher named after someone else
    AlreadySubscribed,      // the same subscriber twice
    ForeignStream,          // a stream of another session
    NotSubscribed,          // unsubscribe of what is not subscribed
    StreamGone,             // the stream has ended
    WrongProjectKey,        // connection refused: the project key is not the hub's
    TokenRefused,           // connection refused: the token is not a live one of this session
    NotTokenUser,           // connection refused: the Device is not signed in as the token's user
    ConnectionsRefused,     // connection refused by the hub's switch
    Unreachable,            // the Device cannot reach the hub
    SubscriberFailed,       // the hub's switch failed a subscriber
    PublisherFailed,        // the hub's switch failed a publisher
    DisconnectFailed,       // the hub's switch failed a disconnect
    EmptyPicture,           // a camera picture without pixels
    MissingArgument,        // no publisher or subscriber given
    NotInConversation,      // connection refused or ended: the member may not be in the conversation's session
    SignInEnded,            // connection ended: a password reset ended the sign-in it was admitted under
};

Error videoError(VideoErrorCode code, std::string description);

}  // namespace platform::video
