#pragma once
// This Device's push instance under the session user's cloud node,
// apps/<tenant>/users/<user>/instances/<registration token>: what the backend sends new-message pushes to.
// Stateless; called on the Device's main queue through ChatManager. Outcomes are only logged, and the
// registration token appears in the log as a short prefix at most.
namespace tandivo::chat {

class ChatPushInstance {
public:
    // Writes the instance node ("app_name", "device_model", "language", "platform", "platform_version")
    // once the push client answers its registration token; stops with a log line when there is none or
    // no session user is set by then.
    static void registerInstance();
    // Removes the node of the session user set now, once the registration token is known; without a
    // session user only the error line is logged.
    static void removeInstance();
};

}  // namespace tandivo::chat
