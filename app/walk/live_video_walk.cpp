/*
 * Drives a live video session from one real screen while seven simulated participants fill it.
 * start() registers Lia, gives her a navigation stack, signs up the others and creates the
 * session, whose id every later join uses. The steps then run strictly in order on the same
 * screen: it is pushed, two participants join, five more join, and the one without a tile is moved
 * into tile 1 through the sheets. Each step leaves the state, often an open sheet, that the next
 * one starts from. Results come back as a string, empty when all went well.
 */
#include "app/walk/live_video_walk.h"

#include "app/walk/video_walk_peer.h"
#include "app/walk/walk_data.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "live_video/MyLiveStreamingInterface.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/video/video_hub.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Only ever used on the walk's own throw-away World.
constexpr const char* kPassword = "walk-live-pw";
// Long enough for a few frames and the overlay's fade.
constexpr int64_t kSettleMs = 500;
// The conversation the session is Lia's through: her screen and the other participants join under it.
constexpr const char* kConversation = "walk-live";

// The sheet on top of the stack, or nullptr.
std::shared_ptr<platform::ui::AlertController> sheetOn(platform::ui::NavigationController& stack) {
    return std::dynamic_pointer_cast<platform::ui::AlertController>(stack.presentedViewController());
}

}  // namespace

// Defined here so that the header needs only a forward declaration. The stack and the screen are
// empty until start() and the first step set them.
struct LiveVideoWalk::Phone {
    std::shared_ptr<platform::Device> device;
    std::string uid;
    std::shared_ptr<platform::ui::NavigationController> stack;
    std::shared_ptr<MyLiveStreamingViewController> screen;
};

LiveVideoWalk::LiveVideoWalk(platform::World& world) : world_(world) {}

LiveVideoWalk::~LiveVideoWalk() {
    // The other participants go first, while Lia's phone still exists. After that lia_ is null if
    // start() never ran, and there is nothing more to release.
    peers_.clear();
    if (!lia_) return;
    // The screens belong to the phone: they go on its main queue, before it does.
    lia_->device->runAsMain([&] {
        lia_->screen.reset();
        lia_->stack.reset();
    });
    // Work queued while the screens were being released runs now, because the device itself goes
    // only when the members are destroyed after this body.
    world_.drain();
}

// Each stage is queued on Lia's main queue and then drained, because the next depends on its
// result: the profile can be initialised only once the registration has logged her in. The
// callbacks write to the local problem by reference, so the drains must come before the return. A
// failure does not stop the sequence, and a later error replaces an earlier one.
std::string LiveVideoWalk::start() {
    lia_ = std::make_unique<Phone>();
    lia_->device = world_.makeDevice("lia");
    std::string problem;
    lia_->device->runAsMain([&] {
        MyTandivo::configure();
        MyTandivo::loginManager().registerNewUser(walkFirstName("Lia"), walkLastName("Leone"), "lia@example.org", kPassword, "Torino",
                                                  "Ospedale Molinette", "GENERIC_ID", [&](const auto& uid, const auto& error) {
                                                      if (error) problem = "registration of lia: " + error->text();
                                                      if (uid) lia_->uid = *uid;
                                                  });
    });
    world_.drain();
    lia_->device->runAsMain([&] {
        MyTandivo::dataManager().initializeProfileJustLoggedIn([&](const auto& error) {
            if (error) problem = "log-in start of lia: " + error->text();
        });
        // A plain titled screen serves as the root, so the live screen has something to be pushed
        // on.
        auto root = ViewController::create<ViewController>();
        root->setTitle("Inizio");
        lia_->stack = ViewController::create<platform::ui::NavigationController>(root);
        platform::ui::Application::current().mainWindow()->setRootViewController(lia_->stack);
    });
    world_.drain();
    // The order is significant, as joinPeers picks participants by index: 0 and 1 are Bea and
    // Ciro, and 2 to 6 are the five who come later. The two rows with empty names are the
    // participants without a profile, whose tiles stay unnamed.
    const struct {
        const char* phone;
        const char* first;
        const char* last;
        uint32_t colour;
    } others[] = {{"live-bea", "Bea", "Bassi", 0xE0C020}, {"live-ciro", "Ciro", "Conte", 0xC04020}, {"live-p3", "Dora", "Dini", 0x8030A0},
                  {"live-p4", "", "", 0x30A050},          {"live-p5", "Elio", "Esposito", 0x2080C0}, {"live-p6", "", "", 0x907050},
                  {"live-p7", "Fede", "Fabbri", 0xD07090}};
    for (const auto& other : others) {
        // Each colour is packed as 0xRRGGBB, and the casts keep the lowest byte of each shift:
        // 0xE0C020 gives 0xE0, then 0xC0 out of 0xE0C0, then 0x20, with full opacity added.
        const platform::media::Rgba colour{static_cast<uint8_t>(other.colour >> 16), static_cast<uint8_t>(other.colour >> 8),
                                           static_cast<uint8_t>(other.colour), 0xFF};
        peers_.push_back(std::make_unique<VideoWalkPeer>(world_, other.phone, other.first, other.last, colour));
    }
    session_ = world_.shared<platform::video::VideoHub>().createSessionId();
    return problem;
}

std::vector<ScreensWalkStep> LiveVideoWalk::steps() {
    platform::Device* lia = lia_->device.get();
    // The range excludes its end, so (0, 2) and (2, 7) together cover the seven participants once
    // each. Problems are joined into one text, and the clock moves only after all of them have
    // asked to join.
    const auto joinPeers = [this](size_t from, size_t to) {
        std::string problem;
        for (size_t i = from; i < to; ++i) problem += peers_[i]->join(session_, kConversation);
        world_.advance(kSettleMs);
        return problem;
    };
    return {
        {"live-session-joining", "Lia taps the video button: the live session screen with its overlay up, "
                                 "before the session answers.",
         [this] {
             const std::string token = world_.shared<platform::video::VideoHub>().issueToken(session_, lia_->uid);
             lia_->screen = ViewController::create<MyLiveStreamingViewController>(session_, token, kConversation);
             lia_->screen->setHidesBottomBarWhenPushed(true);
             // Pushed without animation and with no time advanced afterwards, so the step ends
             // while the overlay is still up. A wait here would let the session answer and spoil
             // the state being shown.
             lia_->stack->push(lia_->screen, false);
             return std::string();
         },
         false, false, lia},
        {"live-session-three", "Bea and Ciro join: layout of four, their pictures in tiles 1 and 2 under their "
                               "names, tiles 3 and 4 empty; Lia's own picture in the corner.",
         [this, joinPeers] {
             const std::string problem = joinPeers(0, 2);
             return problem + walkCheck(lia_->screen->currentVisualizationType() == 4, "not the layout of four");
         },
         true, false, lia},
        {"live-session-seven", "Five more join (two without a profile, their tiles unnamed): six tiles and one "
                               "row in the participants list, its stream unsubscribed.",
         [this, joinPeers] {
             const std::string problem = joinPeers(2, 7);
             // Seven participants for six tiles leave 7 - 6 = 1 in the list. The following steps
             // depend on exactly that one being there.
             return problem + walkCheck(lia_->screen->streamsNotShown().size() == 1, "not one participant listed");
         },
         true, false, lia},
        {"live-session-row-sheet", "The listed participant tapped: its sheet offers the profile and positions 1 to 6.",
         [this] {
             lia_->screen->didSelectRow(*lia_->screen->interface()->partecepants_tableView, {0, 0});
             world_.advance(kSettleMs);
             auto sheet = sheetOn(*lia_->stack);
             // Eight is one entry that closes the sheet, one for the profile and six positions.
             // The closing entry is at index 0, which the next step taps.
             return walkCheck(sheet && sheet->actions().size() == 8, "no sheet with six positions");
         },
         true, false, lia},
        {"live-session-tile-sheet", "Closed; tile 1's info: its sheet offers to show the listed participant there.",
         [this] {
             if (auto sheet = sheetOn(*lia_->stack)) sheet->tapAction(0);
             world_.advance(kSettleMs);
             lia_->screen->onClick_Info(1);
             world_.advance(kSettleMs);
             auto sheet = sheetOn(*lia_->stack);
             // The listed participant's entry is the third, index 2, and the next step taps it to
             // bring that participant into tile 1. With more people in the list both the count and
             // the index would need another look.
             return walkCheck(sheet && sheet->actions().size() == 3, "no sheet offering the listed participant");
         },
         true, false, lia},
        {"live-session-own-off", "The hidden participant brought into tile 1; then Lia turns her microphone and "
                                 "camera off: both off buttons show and her corner shows the video-off panel.",
         [this] {
             if (auto sheet = sheetOn(*lia_->stack)) sheet->tapAction(2);
             world_.advance(kSettleMs);
             // The handlers are named after the buttons showing at that moment: tapping the "on"
             // button is what switches the microphone or the camera off.
             lia_->screen->onClick_AudioOn();
             lia_->screen->onClick_VideoOn();
             world_.advance(kSettleMs);
             return walkCheck(!lia_->screen->interface()->my_video_button_off->hidden(),
                              "the video-off button is hidden");
         },
         true, false, lia},
    };
}

}  // namespace tandivo::app
