/*
 * Records what is to be played and whether it is playing, and mirrors that in a panel with a black
 * frame, a play/pause button and a track; no video is opened here. setUrl, play and pause change
 * the state first and then call showState, which does nothing until the panel exists. loadView
 * builds the views and calls showState itself, so an address or a play that came earlier still
 * shows.
 */
#include "platform/ui/player_view_controller.h"

#include <vector>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr double kControlsHeight = 44;
constexpr const char* kPlayGlyph = "\u25B6";
constexpr const char* kPauseGlyph = "\u275A\u275A";

}  // namespace

void PlayerViewController::setUrl(std::string url) {
    assertMainQueue("PlayerViewController::setUrl");
    url_ = std::move(url);
    // A new address starts stopped, even if the one before was playing.
    playing_ = false;
    showState();
}

void PlayerViewController::play() {
    assertMainQueue("PlayerViewController::play");
    // With no address the player stays stopped, so playing() is never true with nothing to play.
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
    // Stops first, so that playing() already answers false when the dismissal begins.
    pause();
    dismiss(true);
}

void PlayerViewController::showState() {
    if (!panel_) return;
    // A member sees the video and its controls, never the file behind them.
    panel_->setLines(url_.empty() ? std::vector<std::string>{systemText(SystemText::NothingToPlay)}
                                  : std::vector<std::string>{});
    // The glyph names what a tap will do, not the present state: pause while playing, play while
    // stopped.
    if (playPause_) playPause_->setTitle(playing_ ? kPauseGlyph : kPlayGlyph);
}

// Decided at layout and not in loadView, since the view can be loaded before the player is
// presented.
void PlayerViewController::viewWillLayoutSubviews() {
    // Only a presented player has a bar: one shown inside another screen (a video behind it) has no Done to
    // close it and no title, which the screen's own views would stand over.
    const bool presented = presentingViewController() != nullptr;
    if (auto done = panel_->viewWithIdentifier("playerDone")) done->setHidden(!presented);
    if (auto title = panel_->viewWithIdentifier("standInTitle")) title->setHidden(!presented);
}

void PlayerViewController::loadView() {
    panel_ = std::make_shared<StandInPanel>(systemText(SystemText::Player));
    panel_->setIdentifier("player");
    panel_->setFrame(Application::current().screen().bounds());
    // Both button actions share this weak reference; a strong one would tie the controller to the
    // panel it owns.
    std::weak_ptr<PlayerViewController> weak = std::static_pointer_cast<PlayerViewController>(shared_from_this());
    panel_->addDoneButton("playerDone", [weak] {
        if (auto self = weak.lock()) self->userTapsDone();
    });
    panel_->layoutIfNeeded();
    const double width = panel_->frame().width();
    // A 16:9 frame, centred vertically: a panel of 320 by 568 gives a height of 180 and a top of
    // 194, so the controls start at 374.
    const double height = width * 9 / 16;
    const double top = (panel_->frame().height() - height) / 2;
    auto frame = std::make_shared<View>(Rect{0, top, width, height});
    frame->setIdentifier("playerFrame");
    frame->setBackgroundColor(Color::black());
    panel_->addSubview(frame);
    auto controls = std::make_shared<View>(Rect{0, top + height, width, kControlsHeight});
    controls->setIdentifier("playerControls");
    controls->setBackgroundColor(Color::rgb(0x1C1C1E));
    playPause_ = std::make_shared<Button>(kPlayGlyph);
    playPause_->setIdentifier("playerPlayPause");
    playPause_->setTitleColor(Color::white());
    playPause_->setFont(Font::system(20));
    playPause_->setFrame({0, 0, kControlsHeight, kControlsHeight});
    playPause_->addAction(ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->playing() ? self->pause() : self->play();
    });
    controls->addSubview(playPause_);
    // The track starts where the square button ends, is centred in the 44-high bar (y 20, height
    // 4) and stops 16 short of the edge: in a width of 320 it runs from 44 to 304.
    auto track = std::make_shared<View>(Rect{kControlsHeight, kControlsHeight / 2 - 2, width - kControlsHeight - 16, 4});
    track->setBackgroundColor(Color::gray());
    track->setCornerRadius(2);
    // The filled part is a fixed third of the track and does not follow playing_.
    auto played = std::make_shared<View>(Rect{0, 0, track->frame().width() / 3, 4});
    played->setBackgroundColor(Color::white());
    played->setCornerRadius(2);
    track->addSubview(played);
    controls->addSubview(track);
    panel_->addSubview(controls);
    // Needs panel_ and playPause_ to be made already; a player started before loading gets its
    // pause glyph here.
    showState();
    setView(panel_);
}

}  // namespace platform::ui
