/*
 * Brings peers into the test's one session and draws what a peer's device shows. Peers normally go
 * through joinAndSubscribe first, after which screenOf stacks their video views on a fresh screen
 * and renders it.
 */
#include "tests/platform/video/video_fixture.h"


#include "platform/ui/application.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/video_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_pngs.h"

namespace tandivo::test {

using namespace platform::ui;

void VideoTest::joinAndSubscribe(std::initializer_list<VideoPeer*> peers) {
    // Two loops, so that everyone has joined before the first peer subscribes; in a single loop
    // the first one would subscribe while still alone.
    for (VideoPeer* peer : peers) peer->join(sessionId);
    for (VideoPeer* peer : peers) peer->subscribeAll();
}

platform::media::Image VideoTest::screenOf(VideoPeer& peer, const std::vector<std::string>& others, const std::string& file) {
    platform::media::Image picture;
    peer.act([&] {
        auto screen = ViewController::create<ViewController>();
        std::vector<std::shared_ptr<View>> tiles{peer.viewOf(peer.userId())};
        for (const std::string& other : others) tiles.push_back(peer.viewOf(other));
        double top = 20;
        for (const auto& tile : tiles) {
            // A missing view is skipped and top does not move, so the tiles close up without a
            // gap. With all present the tops are 20, 270 and 520: 240 of height and 10 between.
            if (!tile) continue;
            tile->setFrame({27.5, top, 320, 240});
            screen->view()->addSubview(tile);
            top += 250;
        }
        auto& application = peer.device().shared<Application>();
        application.mainWindow()->setRootViewController(screen);
        // Lays out the new root before rendering, so the picture does not depend on a later layout
        // pass.
        application.mainWindow()->layoutIfNeeded();
        picture = Snapshot::renderScreen(application);
        EXPECT_EQ(keepUiPng(picture, file), std::nullopt) << file;
    });
    return picture;
}

}  // namespace tandivo::test
