#pragma once
// Live sessions among the members of MembersTest: A (Anna Alberti, the phone under test, with B and D in
// its store), B (Bruno Zanorth), C (Carla Northam) and D (Dario de Luca), each on a phone of their own with
// a camera showing a plain picture of their colour; more participants as screenless peers (named in the
// cloud, or not at all). Each member's live session screen is pushed on a navigation stack of their phone.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_video/MyLiveStreamingInterface.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "live_video/MyLiveStreaming_Stream.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/label.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_session.h"
#include "tests/messaging_ui/members_fixture.h"
#include "tests/support/video/video_peer.h"

namespace tandivo::test {

class LiveSessionTest : public MembersTest {
protected:
    // One member's phone as the test drives it.
    struct Phone {
        UiRobot* robot = nullptr;
        ScreenStack* stack = nullptr;
        std::shared_ptr<MyLiveStreamingViewController> live;
    };

    LiveSessionTest() {
        session = hub().createSessionId();
        // The group whose session it is, A, B, C and D among its active members: the hub admits them alone.
        setGroupSession(session);
        phones_["a"] = {robot.get(), stack.get(), nullptr};
        for (const auto& [name, colour] : {std::pair{"a", kPictureA}, {"b", kPictureB}, {"c", kPictureC}, {"d", kPictureD}}) {
            setPicture(deviceOf(name), colour);
        }
    }

    platform::video::VideoHub& hub() { return world_.world().shared<platform::video::VideoHub>(); }
    // The live session's group names sessionId as its session, A, B, C and D active in it.
    void setGroupSession(const std::string& sessionId) {
        const nlohmann::json details = {{"conversationId", kConversation}, {"conversation_type", "PRIVATE_GROUP"},
                                        {"streamingId", sessionId}};
        EXPECT_FALSE(cloud().setValue(std::string("test_marsek/conversations/") + kConversation + "/info/details", details));
        for (const std::string& uid : {a, b, c, d}) addMember(uid);
    }
    void addMember(const std::string& uid) {
        EXPECT_FALSE(cloud().setValue(std::string("test_marsek/conversations/") + kConversation + "/info/users/" + uid,
                                      {{"userId", uid}, {"status", "ACTIVE"}}));
    }
    platform::cloud::DatabaseServer& cloud() { return world_.world().shared<platform::cloud::DatabaseServer>(); }
    platform::Device& deviceOf(const std::string& member) { return *world_.devicePtr(member == "a" ? "phone" : member); }
    std::string uidOf(const std::string& member) {
        const std::map<std::string, std::string> uids = {{"a", a}, {"b", b}, {"c", c}, {"d", d}};
        return uids.at(member);
    }
    static void setPicture(platform::Device& device, platform::media::Rgba colour) {
        device.runAsMain([&] {
            EXPECT_EQ(device.shared<platform::video::VideoCamera>().setPicture(
                          platform::video::VideoCameraPosition::Front, platform::media::Image(64, 48, colour)),
                      std::nullopt);
        });
    }

    // The member's phone, with a robot and a stack made on first use.
    Phone& phone(const std::string& member) {
        auto& made = phones_[member];
        if (!made.robot) {
            ownRobots_.push_back(std::make_unique<UiRobot>(world_, deviceOf(member)));
            made.robot = ownRobots_.back().get();
            ownStacks_.push_back(std::make_unique<ScreenStack>(*made.robot));
            made.stack = ownStacks_.back().get();
        }
        return made;
    }

    // Pushes the member's live session screen for the session with token (by default one for the member),
    // as the conversation screen does; settled unless told otherwise.
    std::shared_ptr<MyLiveStreamingViewController> open(const std::string& member,
                                                        std::optional<std::string> token = std::nullopt, bool settle = true) {
        Phone& shown = phone(member);
        const std::string used = token.value_or(hub().issueToken(session, uidOf(member)));
        shown.robot->onMain([&] {
            shown.live = platform::ui::ViewController::create<MyLiveStreamingViewController>(session, used, kConversation);
            shown.live->setHidesBottomBarWhenPushed(true);
            shown.stack->navigation->push(shown.live, true);
        });
        if (settle) world_.drain();
        return shown.live;
    }

    // A screenless participant publishing a still picture (unless told to wait); named in the cloud when
    // fullName is given.
    VideoPeer& peer(const std::string& name, std::optional<std::pair<std::string, std::string>> fullName = std::nullopt,
                    bool joinNow = true) {
        peers_.push_back(std::make_unique<VideoPeer>(world_, name));
        VideoPeer& made = *peers_.back();
        addMember(made.userId());
        made.setConversation(kConversation);
        if (fullName) {
            EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
                "test_marsek/users/" + made.userId() + "/public",
                {{"details", {{"userId", made.userId()}, {"firstname", fullName->first}, {"lastname", fullName->second}}}}));
        }
        if (joinNow) join(made);
        return made;
    }
    void join(VideoPeer& made) { made.join(session, platform::media::Image(64, 48, platform::media::Rgba{0x30, 0xA0, 0x50, 0xFF})); }
    // A's phone stores the member's public profile, as after having met them.
    void storeOnA(const std::string& uid) {
        robot->onMain([&] { MyTandivo::dataManager().usersPublicManager()->getUserPublic(uid, nullptr); });
        world_.drain();
    }

    // What A's screen shows in tile number of layout: the participant's name under it and the stream name
    // of the frame in it ("" for none).
    struct TileView {
        std::string label;
        std::string frameName;
        std::optional<platform::ui::VideoPanel> panel;
        bool operator==(const TileView&) const = default;
    };
    TileView tile(const std::string& member, int layout, int number) {
        TileView seen;
        Phone& shown = phone(member);
        shown.robot->onMain([&] {
            const LiveTile& tile = shown.live->interface()->tiles(layout).at(static_cast<size_t>(number) - 1);
            seen.label = tile.label->text();
            if (tile.stream->subviews().empty()) return;
            auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(tile.stream->subviews().front());
            if (!video) return;
            seen.panel = video->panel();
            if (video->shownFrame()) seen.frameName = video->shownFrame()->name;
        });
        return seen;
    }
    // The own picture's frame publisher name on the member's screen, "" for none.
    std::string ownFrame(const std::string& member) {
        std::string name;
        Phone& shown = phone(member);
        shown.robot->onMain([&] {
            const auto& own = shown.live->interface()->my_stream->subviews();
            if (own.empty()) return;
            auto video = std::dynamic_pointer_cast<platform::ui::VideoView>(own.front());
            if (video && video->shownFrame()) name = video->shownFrame()->name;
        });
        return name;
    }
    // The stream ids of the member's screen's participants list, in order, and its rows.
    size_t rows(const std::string& member) {
        int count = 0;
        Phone& shown = phone(member);
        shown.robot->onMain([&] { count = shown.live->numberOfRows(*shown.live->interface()->partecepants_tableView, 0); });
        return static_cast<size_t>(count);
    }
    // The application alerts on the member's phone: the one showing and the waiting ones, each
    // "title / message"; closes them all.
    std::vector<std::string> takeAlerts(const std::string& member) {
        std::vector<std::string> texts;
        Phone& shown = phone(member);
        for (;;) {
            std::shared_ptr<platform::ui::AlertController> alert;
            shown.robot->onMain([&] { alert = shown.robot->application().alerts().current(); });
            if (!alert) break;
            texts.push_back(alert->title() + " / " + alert->message());
            shown.robot->onMain([&] { alert->tapAction(0); });
            shown.robot->drain();
        }
        return texts;
    }
    static std::string text(const char* key) { return platform::localizedString(key); }
    static std::string connectionAlert() { return text("strlocAlertErrorTitle") + " / " + text("strlocErrorConnection"); }

    static constexpr platform::media::Rgba kPictureB{0xE0, 0xC0, 0x20, 0xFF};
    static constexpr platform::media::Rgba kPictureD{0x80, 0x30, 0xA0, 0xFF};

    // The group whose live session the tests play.
    static constexpr const char* kConversation = "-Nlive-conv";
    std::string session;

private:
    std::map<std::string, Phone> phones_;
    std::vector<std::unique_ptr<UiRobot>> ownRobots_;
    std::vector<std::unique_ptr<ScreenStack>> ownStacks_;
    std::vector<std::unique_ptr<VideoPeer>> peers_;
};

}  // namespace tandivo::test
