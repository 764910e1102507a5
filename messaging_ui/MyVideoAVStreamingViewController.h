#pragma once
// The player of a video stream by its address: each time it is about to appear it starts a new player
// on the address. The application lets it turn to landscape. Presented by MyTD_Video; main queue only.
#include <string>

#include "platform/ui/player_view_controller.h"
#include "shell/RotatingViewer.h"

namespace tandivo {

class MyVideoAVStreamingViewController : public platform::ui::PlayerViewController, public RotatingViewer {
public:
    explicit MyVideoAVStreamingViewController(std::string url) : streamUrl_(std::move(url)) {}

    const std::string& streamUrl() const { return streamUrl_; }

protected:
    void viewWillAppear(bool animated) override;

private:
    std::string streamUrl_;
};

}  // namespace tandivo
