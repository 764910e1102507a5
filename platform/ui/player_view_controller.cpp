#include "platform/ui/player_view_controller.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

void PlayerViewController::setUrl(std::string url) {
    assertMainQueue("PlayerViewController::setUrl");
    url_ = std::move(url);
    playing_ = false;
    showState();
}

void PlayerViewController::play() {
    assertMainQueue("PlayerViewController::play");
    playing_ = !url_.empty();
    showState();
}

void PlayerViewController::pause() {
    assertMainQueue("PlayerViewController::pause");
    playing_ = false;
    showState();
}

void PlayerViewController::userTapsDone() {
    assertMainQueue("PlayerViewController::userTapsDone");
    pause();
    dismiss(true);
}

void PlayerViewController::showState() {
    if (panel_) panel_->setLines({url_.empty() ? systemText(SystemText::NothingToPlay) : url_, systemText(playing_ ? SystemText::Playing : SystemText::Paused)});
}

void PlayerViewController::loadView() {
    panel_ = std::make_shared<StandInPanel>(systemText(SystemText::Player));
    panel_->setIdentifier("player");
    panel_->setFrame(Application::current().screen().bounds());
    std::weak_ptr<PlayerViewController> weak = std::static_pointer_cast<PlayerViewController>(shared_from_this());
    panel_->addDoneButton("playerDone", [weak] {
        if (auto self = weak.lock()) self->userTapsDone();
    });
    showState();
    setView(panel_);
}

}  // namespace platform::ui
