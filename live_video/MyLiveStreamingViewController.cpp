#include "live_video/MyLiveStreamingViewController.h"

#include "platform/ui/label.h"

namespace tandivo {

using namespace platform::ui;

MyLiveStreamingViewController::MyLiveStreamingViewController(std::string sessionId, std::string token,
                                                             std::string conversationId)
    : sessionId_(std::move(sessionId)), token_(std::move(token)), conversationId_(std::move(conversationId)) {}

void MyLiveStreamingViewController::viewDidLoad() {
    view()->setBackgroundColor(Color::black());
    sessionLabel_ = std::make_shared<Label>(sessionId_);
    sessionLabel_->setIdentifier("sessionId");
    sessionLabel_->setTextColor(Color::white());
    sessionLabel_->setAlignment(TextAlignment::Center);
    sessionLabel_->setNumberOfLines(0);
    view()->addSubview(sessionLabel_);
}

void MyLiveStreamingViewController::viewWillLayoutSubviews() {
    const Rect bounds = view()->bounds();
    sessionLabel_->setFrame({16, bounds.height() / 2 - 40, bounds.width() - 32, 80});
}

}  // namespace tandivo
