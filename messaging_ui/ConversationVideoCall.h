#pragma once
// The conversation screen's live video call: whether the header's video button shows, and the call
// itself, which asks the video session service for the member's token and opens the live session screen.
// No state; main queue only.
#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

namespace tandivo {

inline constexpr const char* STREAMING_ENABLED = "STREAMING_ENABLED";

class ConversationVideoCall {
public:
    // The video button shows when no "STREAMING_ENABLED" constant is stored or its value is "ENABLED".
    static bool isEnabled();
    // onClick_videoCall: the logged member's token for streamingId, answered on a background queue and
    // handled on the main queue while the screen lives: MyLiveStreamingViewController pushed on the screen's
    // stack (the bottom bar hidden), then the "joined" system message sent to the conversation. A refused
    // token, or a conversation without a session id (no token asked), shows the connection alert instead.
    // The token is never logged.
    static void start(const std::shared_ptr<platform::ui::ViewController>& screen, const std::string& conversationId,
                      const std::string& streamingId);
};

}  // namespace tandivo
