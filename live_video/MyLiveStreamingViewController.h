#pragma once
// The live video session screen of a conversation. For now a placeholder that shows the session id it was
// opened for; it keeps the member's token for the session (never shown or logged) and the conversation.
// Pushed by the conversation screen; main queue only.
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class Label;
}

namespace tandivo {

class MyLiveStreamingViewController : public platform::ui::ViewController {
public:
    // initSession:withToken:withConversationId:
    MyLiveStreamingViewController(std::string sessionId, std::string token, std::string conversationId);

    const std::string& sessionId() const { return sessionId_; }
    const std::string& token() const { return token_; }
    const std::string& conversationId() const { return conversationId_; }
    std::shared_ptr<platform::ui::Label> sessionLabel() const { return sessionLabel_; }

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::string sessionId_;
    std::string token_;
    std::string conversationId_;
    std::shared_ptr<platform::ui::Label> sessionLabel_;
};

}  // namespace tandivo
