/*
 * Switches between a video picture and a worded panel, with frame_ deciding which is up. show
 * stores a frame and hides the label; showPanel drops the frame, sets the words and reveals the
 * label. draw, panel and dumpDetails all branch on frame_, so both methods must keep it and the
 * label's hidden state in step.
 */
#include "platform/ui/video_view.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr Color kPanelColor = Color::rgb(0x1C1C1E);
constexpr Color kPanelTextColor = Color::rgb(0xC7C7CC);
constexpr double kVideoViewPanelInset = 4;
constexpr double kPanelMinimumScale = 0.5;

std::string panelText(VideoPanel panel) {
    switch (panel) {
        case VideoPanel::Waiting: return systemText(SystemText::VideoWaiting);
        case VideoPanel::Off: return systemText(SystemText::VideoOff);
        case VideoPanel::Ended: return systemText(SystemText::VideoEnded);
    }
    return "";
}

}  // namespace

VideoView::VideoView() : panelLabel_(std::make_shared<Label>()) {
    // hitTest skips a view with interaction off, so touches go to whatever lies behind the video.
    setUserInteractionEnabled(false);
    setBackgroundColor(kPanelColor);
    setClipsToBounds(true);
    panelLabel_->setFont(Font::system(15));
    panelLabel_->setTextColor(kPanelTextColor);
    panelLabel_->setAlignment(TextAlignment::Center);
    // A small view (the own camera's corner) shows the panel's words on as many lines as they need, smaller
    // when one of them is wider than the view: a word is never broken in two.
    panelLabel_->setNumberOfLines(0);
    panelLabel_->setMinimumScaleFactor(kPanelMinimumScale);
    addSubview(panelLabel_);
    showPanel(VideoPanel::Waiting);
}

void VideoView::show(std::shared_ptr<const VideoFrame> frame) {
    assertMainQueue("VideoView::show");
    // An unusable frame leaves the current picture or panel up. draw dereferences frame_->image
    // unchecked and relies on this test.
    if (!frame || !frame->image || frame->image->empty()) return;
    frame_ = std::move(frame);
    panelLabel_->setHidden(true);
}

void VideoView::showPanel(VideoPanel panel) {
    assertMainQueue("VideoView::showPanel");
    frame_.reset();
    panel_ = panel;
    panelLabel_->setText(panelText(panel));
    panelLabel_->setHidden(false);
}

std::optional<VideoPanel> VideoView::panel() const {
    // panel_ keeps its last value while a frame is shown, so it cannot answer alone.
    if (frame_) return std::nullopt;
    return panel_;
}

void VideoView::layoutSubviews() {
    // A view narrower than both insets gets a zero width: 6 points would otherwise give 6 - 8 =
    // -2.
    panelLabel_->setFrame({kVideoViewPanelInset, 0, std::max(0.0, frame().width() - 2 * kVideoViewPanelInset), frame().height()});
}

std::string VideoView::dumpDetails() const {
    if (!frame_) return " " + panelLabel_->text();
    return " stream " + frame_->stream + " name " + frame_->name + " side " + frame_->side + " frame " +
           std::to_string(frame_->number);
}

void VideoView::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (!frame_) return;
    const media::Image& image = *frame_->image;
    canvas.save();
    // Aspect-fill can make the picture larger than the view, so it is cut to the view's box; save
    // and restore keep that clip from later drawing.
    canvas.clip({0, 0, frame().width(), frame().height()}, 0);
    canvas.drawImage(image, fittedRect({image.pointWidth(), image.pointHeight()}, frame().size, ContentMode::AspectFill));
    canvas.restore();
}

}  // namespace platform::ui
