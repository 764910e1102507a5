// What the conversation screen calls when a media cell is tapped and when the video button is: on a phone
// with a member logged in and started, over a plain stack standing in for the conversation screen's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Message.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "messaging_ui/MyVideoViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_session_service.h"
#include "shell/ScreenProgressOverlay.h"
#include "tests/messaging_ui/media_viewer_fixture.h"
#include "tests/support/video/video_session_constants.h"

namespace tandivo::test {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

// Drives the media opener and the video call directly and checks what they present, push, store or
// alert. The media tests seed the phone's media cache, open a message and drain the queued work,
// because the viewer appears on a later turn; the refresh callback records the message ids it is
// given. The video tests extend the same fixture and have an order to keep: the service constants
// and the conversation are stored first, then a session is requested, then the call is started
// with its id.
constexpr const char* kConversation = "-Nconv-media";

// The overlay and the list of refreshed ids are members, not locals of open(), because the opener
// carries on after open() has returned and its callback reaches them through this.
class ConversationPiecesTest : public ProfileScreenTest {
public:
    // A received message "m<n>" of the type whose file is at address.
    static MyTD_Message mediaMessage(const std::string& messageId, const std::string& type, const std::string& address) {
        // Sets no more than the id, type and address; conversation and sender keep their defaults,
        // so the opener has to manage with these three.
        MyTD_Message message;
        message.details.messageId = messageId;
        message.media.file_type = type;
        message.media.file_url = address;
        return message;
    }
    // The member's media cache entry of the message: its address, and the bytes when given.
    void cache(const std::string& messageId, const std::string& address, const std::optional<platform::Bytes>& bytes) {
        // The key comes from the media manager's own helper, so the entry follows the form the app
        // derives from a message id.
        MyTD_Media entry;
        entry.mediaId = MyTD_Media_Manager::getMessage_MediaId(messageId);
        entry.ownerId = uid;
        entry.data_url = address;
        entry.data = bytes;
        // The flag has to agree with the bytes: an entry stored with nullopt knows its address but
        // is marked as having no valid data, which is how the download tests start.
        if (bytes) entry.setDataValid();
        else entry.setDataNotValid();
        robot.onMain([&] { MyTandivo::dbManager().mediaDBManager()->insertUpdateMedia(entry); });
    }
    // Taps the message's cell as the screen does; answers whether anything was started.
    bool open(const MyTD_Message& message) {
        bool started = false;
        robot.onMain([&] {
            // The callback runs during a later drain, so a caller sees updated change after
            // robot.drain() and not when open() returns.
            started = MessageMediaOpener::openMediaOnMessage(stack.root, overlay, message, [this](const MyTD_Message& m) {
                updated.push_back(m.details.messageId);
            });
            // Read in the same main-thread block as the opener call, before later turns can run,
            // so true means the overlay went up at once. It asks whether a HUD exists, not whether
            // it is visible.
            shownAtOnce = overlay.hud() != nullptr;
        });
        return started;
    }
    std::shared_ptr<ViewController> presented() { return presentedBy(robot, stack); }
    bool overlayVisible() {
        bool visible = false;
        // A HUD can exist and be hidden, so both conditions are needed here, unlike in
        // shownAtOnce.
        robot.onMain([&] { visible = overlay.hud() && !overlay.hud()->hidden(); });
        return visible;
    }
    // Joins title and message as "title / message", and gives an empty string when no alert is up,
    // so comparing with "" checks for absence.
    std::string shownAlert() {
        std::string text;
        robot.onMain([&] {
            if (auto alert = robot.application().alerts().current()) text = alert->title() + " / " + alert->message();
        });
        return text;
    }

    ScreenProgressOverlay overlay;
    bool shownAtOnce = false;
    // Ids in the order the callback delivered them. open() does not clear the list, so a test that
    // opens several messages clears it itself or checks the accumulated result.
    std::vector<std::string> updated;
};

TEST_F(ConversationPiecesTest, ACachedPictureOpensItsViewerThenTheCellIsRefreshedAndTheOverlayHidden) {
    // The bytes are stored as valid and the test sets up no answer for this address, so the
    // picture is expected to come from the cache.
    cache("m1", "tandivo-test://files/m1", pngBytes(120, 80));
    ASSERT_TRUE(open(mediaMessage("m1", "IMAGE", "tandivo-test://files/m1")));
    EXPECT_TRUE(shownAtOnce);
    EXPECT_TRUE(updated.empty()) << "the viewer opens on a later turn";
    robot.drain();
    // The picture viewer comes wrapped in a navigation controller, so the cast goes to the
    // container first and then to its top screen.
    auto viewerStack = std::dynamic_pointer_cast<NavigationController>(presented());
    ASSERT_TRUE(viewerStack);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyImageViewController>(viewerStack->topViewController()));
    EXPECT_EQ(updated, std::vector<std::string>{"m1"});
    // The clock is moved on before looking, which gives a delayed or animated hide the time to
    // finish.
    robot.advance(1000);
    EXPECT_FALSE(overlayVisible());
}

TEST_F(ConversationPiecesTest, EachHandledTypeOpensItsViewerAfterADownload) {
    // Everything under files/ answers with the same PDF bytes, slides.ppt included, so the PDF and
    // PPT cases differ by the message's type and not by the content received.
    auto files = serveAddresses(world_, "tandivo-test://files/", 200, pdfBytes(3));
    auto movies = serveAddresses(world_, "tandivo-test://movies/", 200, bytesOf(makeMovie(640, 360)));
    struct Case {
        const char* type;
        const char* address;
        // Gets the presented controller, which may be null. A dynamic cast of null stays null, so
        // the VIDEO and PDF checks also fail when nothing was presented.
        std::function<bool(const std::shared_ptr<ViewController>&)> opened;
    };
    // PPT counts as handled: open() answers true and the cell is refreshed, yet no controller ends
    // up presented over the stack.
    const Case cases[] = {
        {"VIDEO", "tandivo-test://movies/clip.mov",
         [](const auto& shown) { return std::dynamic_pointer_cast<MyVideoViewController>(shown) != nullptr; }},
        {"PDF", "tandivo-test://files/three.pdf",
         [](const auto& shown) { return std::dynamic_pointer_cast<MyPdfReaderViewController>(shown) != nullptr; }},
        {"PPT", "tandivo-test://files/slides.ppt", [](const auto& shown) { return shown == nullptr; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Gives m1, m2 and m3, so no case can find the file an earlier one downloaded.
        const std::string id = "m" + std::to_string(++n);
        cache(id, c.address, std::nullopt);
        updated.clear();
        ASSERT_TRUE(open(mediaMessage(id, c.type, c.address)));
        robot.drain();
        auto shown = presented();
        EXPECT_TRUE(c.opened(shown));
        EXPECT_EQ(updated, std::vector<std::string>{id});
        robot.advance(1000);
        EXPECT_FALSE(overlayVisible());
        if (shown) {
            // Without this dismissal the next case would find the previous viewer still presented.
            // PPT leaves nothing to dismiss.
            robot.onMain([&] { stack.navigation->dismiss(false); });
            robot.drain();
        }
    }
}

TEST_F(ConversationPiecesTest, AFileThatCannotBeHadOnlyHidesTheOverlay) {
    auto refused = serveAddresses(world_, "tandivo-test://gone/", 404, bytesOf("gone"));
    cache("m1", "tandivo-test://gone/m1", std::nullopt);
    // Two ways to fail: m1 has a cache entry whose address answers 404, while m2 has no cache
    // entry at all. Both still make open() answer true, because starting does not wait for the
    // outcome.
    for (const auto& message : {mediaMessage("m1", "IMAGE", "tandivo-test://gone/m1"),
                                mediaMessage("m2", "IMAGE", "tandivo-test://files/never-cached")}) {
        SCOPED_TRACE(message.details.messageId);
        ASSERT_TRUE(open(message));
        robot.drain();
        robot.advance(1000);
        EXPECT_FALSE(presented());
        EXPECT_FALSE(overlayVisible());
    }
    EXPECT_TRUE(updated.empty());
}

TEST_F(ConversationPiecesTest, ATypeWithoutAViewerDoesNothingAndShowsNoOverlay) {
    // Valid bytes are in the cache, so a refusal below can be put down to the type and not to a
    // missing file. The lower-case "image" shows that types are matched by exact case.
    cache("m1", "tandivo-test://files/m1", bytesOf("voice"));
    for (const char* type : {"AUDIO", "", "image"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(open(mediaMessage("m1", type, "tandivo-test://files/m1")));
        EXPECT_FALSE(shownAtOnce);
        robot.drain();
        EXPECT_FALSE(presented());
    }
    EXPECT_TRUE(updated.empty());
}

// Adds the server side to the phone's fixture. The steps that talk to the service drain the whole
// world, not just the robot, before their result is read.
class VideoCallTest : public ConversationPiecesTest {
public:
    void storeConstant(const std::string& id, const std::string& value) {
        robot.onMain([&] {
            MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
                id, {{"details", {{"constantId", id}, {"value", value}}}});
        });
    }
    // The World's video session service's addresses and passes, as the member's stored constants.
    void storeServiceConstants() {
        robot.onMain([&] { storeVideoSessionConstants(world_.world()); });
    }
    // The member's private group, in the cloud and stored on the phone.
    void shareConversation() {
        // One node serves both the cloud and the phone's store, so the two copies cannot disagree
        // about type or membership.
        const nlohmann::json info = {
            {"details", {{"conversationId", kConversation}, {"conversation_type", "PRIVATE_GROUP"}}},
            {"users", {{uid, {{"userId", uid}, {"status", "ACTIVE"}}}}}};
        // setValue answers something that converts to true on failure. A failed ASSERT leaves just
        // this helper, so the phone's copy would then not be stored.
        ASSERT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
            std::string("test_marsek/conversations/") + kConversation + "/info", info));
        robot.onMain(
            [&] { MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(kConversation, info); });
    }
    // A new session of the service for the conversation.
    std::string newSession() {
        // Filled by the callback through a reference to this local, so the drain has to happen
        // before the method returns.
        std::optional<std::string> session;
        robot.onMain([&] {
            MyTandivo::networkManager().streaming_getSessionForConversation(
                kConversation, "PRIVATE_GROUP", uid, [&](const auto& value, const auto&) { session = value; });
        });
        world_.drain();
        EXPECT_TRUE(session);
        // A failed request is reported by the EXPECT above and turned into "", so a caller that
        // needs a real session has to check for emptiness.
        return session.value_or("");
    }
    void call(const std::string& streamingId) {
        robot.onMain([&] { ConversationVideoCall::start(stack.root, kConversation, streamingId); });
        world_.drain();
    }
    // Null when the top of the stack is another kind of screen, which lets the failure test use it
    // to show that nothing was pushed.
    std::shared_ptr<MyLiveStreamingViewController> live() {
        return std::dynamic_pointer_cast<MyLiveStreamingViewController>(stack.top());
    }
    // The texts of the conversation's "SYSTEM" messages in the cloud.
    std::vector<std::string> systemTexts() {
        std::vector<std::string> texts;
        const auto messages = cloudValue(std::string("conversations/") + kConversation + "/messages");
        // With no messages written, the node is not an object and the answer is an empty list.
        if (!messages.is_object()) return texts;
        for (const auto& [id, message] : messages.items()) {
            const auto& details = message["details"];
            if (details.value("message_type", "") == "SYSTEM") texts.push_back(details.value("text", ""));
        }
        return texts;
    }
};

TEST_F(VideoCallTest, TheVideoButtonShowsUnlessStreamingIsStoredAsAnythingButEnabled) {
    bool enabled = false;
    robot.onMain([&] { enabled = ConversationVideoCall::isEnabled(); });
    EXPECT_TRUE(enabled) << "no constant stored";
    // Naming the first pair's type lets the list's element type be deduced; the bare braces
    // convert to it. A stored "" hides the button although a missing constant shows it, and
    // "enabled" fails on its case.
    for (const auto& [value, shows] : {std::pair{"ENABLED", true}, {"DISABLED", false}, {"enabled", false}, {"", false}}) {
        SCOPED_TRACE(value);
        storeConstant(STREAMING_ENABLED, value);
        robot.onMain([&] { enabled = ConversationVideoCall::isEnabled(); });
        EXPECT_EQ(enabled, shows);
    }
}

TEST_F(VideoCallTest, ATokenPushesTheLiveSessionAndTellsTheConversationTheMemberJoined) {
    storeServiceConstants();
    shareConversation();
    const std::string session = newSession();
    ASSERT_FALSE(session.empty());
    call(session);
    auto screen = live();
    ASSERT_TRUE(screen);
    stack.snapshot("live-session-joined.png");
    EXPECT_EQ(screen->sessionId(), session);
    EXPECT_EQ(screen->conversationId(), kConversation);
    EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
    // The service itself confirms the token for this session and this member, so a token issued
    // for another pair would fail.
    EXPECT_TRUE(world_.world().shared<platform::video::VideoSessionService>().tokenValid(screen->token(), session, uid));
    // The token it was given joins the session: the member's own picture shows.
    ASSERT_TRUE(screen->session());
    EXPECT_EQ(screen->session()->state(), platform::video::VideoSessionState::Connected);
    EXPECT_TRUE(screen->publisher());
    // The token is a credential: it must appear neither in the screen's texts nor in the log.
    EXPECT_FALSE(robot.existsText(screen->token()));
    EXPECT_EQ(logLinesWith(log_, screen->token()), 0u);
    EXPECT_EQ(shownAlert(), "");
    const auto joined = systemTexts();
    // Exactly one message: joining must not announce the member twice.
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_NE(joined[0].find("partecipa alla diretta video"), std::string::npos) << joined[0];
}

TEST_F(VideoCallTest, ARefusedTokenOrNoSessionShowsTheConnectionAlertAndPushesNothing) {
    const std::string connection =
        platform::localizedString("strlocAlertErrorTitle") + " / " + platform::localizedString("strlocErrorConnection");
    // No service addresses stored: the token request fails.
    call("a-session");
    EXPECT_FALSE(live());
    EXPECT_EQ(shownAlert(), connection);
    // The first alert has to go, or it would still be current below and satisfy the second check
    // by itself.
    robot.onMain([&] { robot.application().alerts().current()->tapAction(0); });
    robot.drain();

    // No session id: no token is asked at all.
    storeServiceConstants();
    shareConversation();
    // Addresses and conversation are now stored, so the empty session id is what is left to cause
    // the alert.
    call("");
    EXPECT_FALSE(live());
    EXPECT_EQ(shownAlert(), connection);
    EXPECT_TRUE(systemTexts().empty());
}

}  // namespace
}  // namespace tandivo::test
