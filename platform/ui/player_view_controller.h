#pragma once
// A recording stand-in for the platform's player screen: the file or address it plays (recorded, never
// shown), whether it is playing, a video frame with its play/pause control ("playerPlayPause") and a Done
// button ("playerDone") that closes it. Main queue only.
#include <string>

#include "platform/ui/view_controller.h"

namespace platform::ui {

class Button;
class StandInPanel;

class PlayerViewController : public ViewController {
public:
    PlayerViewController() = default;
    explicit PlayerViewController(std::string url) : url_(std::move(url)) {}

    // A file path or an address.
    const std::string& url() const { return url_; }
    void setUrl(std::string url);
    bool playing() const { return playing_; }
    void play();
    void pause();

    // The user's side, played by tests.
    void userTapsDone();

protected:
    void loadView() override;
    void viewWillLayoutSubviews() override;

private:
    void showState();

    std::string url_;
    bool playing_ = false;
    std::shared_ptr<StandInPanel> panel_;
    std::shared_ptr<Button> playPause_;
};

}  // namespace platform::ui
