#pragma once
// The player of a video held as bytes: made with a MyTD_Video, it writes them to the one reused copy
// "myMove.mov" in the documents folder, and each time it is about to appear it starts a new player on
// that copy. The application lets it turn to landscape. Presented by MyTD_Video; main queue only.
#include <string>

#include "platform/ui/player_view_controller.h"
#include "shell/RotatingViewer.h"

namespace tandivo {

class MyTD_Video;

class MyVideoViewController : public platform::ui::PlayerViewController, public RotatingViewer {
public:
    static constexpr const char* kCopyName = "myMove.mov";

    explicit MyVideoViewController(const MyTD_Video& video);

    // The copy's file address ("file://" and its path).
    const std::string& videoContentUrl() const { return videoContentUrl_; }
    // How many players this screen has started.
    int playersStarted() const { return playersStarted_; }

protected:
    void viewWillAppear(bool animated) override;

private:
    std::string videoContentUrl_;
    int playersStarted_ = 0;
};

}  // namespace tandivo
