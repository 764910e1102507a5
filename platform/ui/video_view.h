#pragma once
// Shows live video: the newest frame handed to it, aspect-fill, or a dark panel saying why there is none
// (waiting, video off, ended). It knows nothing of sessions; whoever carries the video feeds it. A frame
// replaces the one before, so a view that falls behind simply shows the newest. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/video_frame.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Label;

enum class VideoPanel { Waiting, Off, Ended };

class VideoView : public View {
public:
    VideoView();

    // Shows frame until the next frame or panel; a frame without a picture is ignored.
    void show(std::shared_ptr<const VideoFrame> frame);
    void showPanel(VideoPanel panel);

    // The frame shown, or nullptr while a panel is up.
    const std::shared_ptr<const VideoFrame>& shownFrame() const { return frame_; }
    // The panel shown, or nothing while a frame is.
    std::optional<VideoPanel> panel() const;

    void layoutSubviews() override;
    std::string kindName() const override { return "VideoView"; }
    // " stream <id> name <name> side <side> frame <n>", or the panel's text.
    std::string dumpDetails() const override;
    void draw(Canvas& canvas) const override;

private:
    std::shared_ptr<const VideoFrame> frame_;
    VideoPanel panel_ = VideoPanel::Waiting;
    std::shared_ptr<Label> panelLabel_;
};

}  // namespace platform::ui
