// What a member reaches from the conversation screen, on two phones: the other member's profile and the
// settings from the header, the live video from its video button, pictures attached, sent and opened,
// and the sender's options on a long press in a group.
#include "conversations/MyTD_Messages_Manager.h"

#include <nlohmann/json.hpp>
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_NetworkManager.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyMediaPickerViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_overlay.h"
#include "alt_conversation/TGMediaImageMessageCell.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"
#include "tests/messaging_ui/media_viewer_fixture.h"
#include "tests/support/video/video_session_constants.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using platform::ui::AlertController;

// Each test opens the conversation on one or both phones, lets the robot act, runs
// `world_.drain()` so the answers arrive, and then looks at what is on top of the stack, presented
// over it or shown as an alert. The helpers act on the phone last chosen with `use`, so the order
// of `use`, send and open matters. The lookups give null or an empty result when nothing matches,
// so the tests assert on them before going on.
class ConversationActionsTest : public ConversationScreenTest {
protected:
    // Null when the top screen is of another type, so a non-null result already proves which
    // screen was pushed.
    template <typename T>
    static std::shared_ptr<T> top(OpenedConversation& opened) {
        return std::dynamic_pointer_cast<T>(opened.stack->top());
    }
    // Null both when nothing is presented and when what is presented is no alert controller, so a
    // false result rules out a sheet but not some other presented screen.
    static std::shared_ptr<AlertController> sheet(OpenedConversation& opened) {
        return std::dynamic_pointer_cast<AlertController>(presentedBy(*opened.robot, *opened.stack));
    }
    // Title and message are joined into one string, so a single comparison checks both, and the
    // case of no alert can be compared in the same way.
    static std::string connectionAlert(OpenedConversation& opened) {
        auto alert = opened.robot->alert();
        return alert ? alert->title() + " / " + alert->message() : "";
    }
    static std::string expectedConnectionAlert() {
        return localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection");
    }
    // The cell of the listed item, scrolled into view, when it draws a picture.
    static std::shared_ptr<TGMediaImageMessageCell> imageCell(OpenedConversation& opened, int item) {
        std::shared_ptr<TGMediaImageMessageCell> cell;
        // The list is touched on the main thread alone; the cell is handed out through the
        // captured local once the block has run.
        opened.robot->onMain([&] {
            auto list = opened.screen->collectionView();
            list->scrollToItem(item, platform::ui::CollectionView::ScrollPosition::CenteredVertically, false);
            // The jump is not animated and the layout is forced at once, because an item outside
            // the view may have no cell until the list has laid itself out at the new offset.
            list->layoutIfNeeded();
            // Stays null for a row drawn by another cell class, which is how a test tells a
            // picture row from a text row.
            cell = std::dynamic_pointer_cast<TGMediaImageMessageCell>(list->cellForItem(item));
        });
        return cell;
    }
    // A screen that has no hud counts as not visible, the same as one whose hud is hidden.
    static bool overlayVisible(OpenedConversation& opened) {
        bool visible = false;
        opened.robot->onMain([&] {
            auto hud = opened.screen->progressOverlay().hud();
            visible = hud && !hud->hidden();
        });
        return visible;
    }
    // A medium of the current phone's member through the messages manager.
    void sendMedia(const std::string& fileType, platform::Bytes data, const std::string& caption) {
        MessageAnswer sent;
        // The same 60 × 40 picture goes along whatever the file type is, so a PDF is sent with one
        // too.
        phone().runAsMain(
            [&] { messages().sendMessageMedia(caption, data, pngBytes(60, 40), fileType, kChat, sent.completion()); });
        // The completion is run by the drain; reading the answer before it would miss an error.
        world_.drain();
        ASSERT_FALSE(sent.error);
    }
    // The conversation's "SYSTEM" messages in the cloud.
    size_t systemMessagesInCloud() {
        size_t count = 0;
        const auto stored = cloud(std::string("conversations/") + kChat + "/messages");
        // With no message written there is no object at this path, and the count is 0 rather than
        // a failure.
        if (!stored.is_object()) return 0;
        for (const auto& [id, message] : stored.items()) {
            if (message["details"].value("message_type", "") == "SYSTEM") ++count;
        }
        return count;
    }
    // Goes to the current phone's constants, so `use` must come first, and the screen is opened
    // afterwards to read it.
    void storeStreamingSwitch(const std::string& value) {
        phone().runAsMain([&] {
            MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
                STREAMING_ENABLED, {{"details", {{"constantId", STREAMING_ENABLED}, {"value", value}}}});
        });
    }
    // A's stored conversation gets the session id.
    void storeStreamingId(const std::string& streamingId) {
        // Leaves A as the current phone for whatever the test does next.
        use("A");
        nlohmann::json info = infoNode(kChat, "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        info["details"]["streamingId"] = streamingId;
        // Where a conversation's creation puts it: the cloud's details name the session its members may join.
        setCloud(std::string("conversations/") + kChat + "/info", info);
        // The phone gets the very record the cloud has, so the two cannot disagree about the
        // session.
        phone().runAsMain([&] { conversationTable().insertUpdateConversation(kChat, info); });
    }
    // A's attach sheet, its picture choice, a 3000 × 2000 picture cropped and captioned: the picker
    // waits for its confirm.
    void pickPicture(OpenedConversation& a, const std::string& caption) {
        ASSERT_TRUE(a.robot->tap("attachButton"));
        auto shown = sheet(a);
        ASSERT_TRUE(shown);
        // The count is asserted before the indexing below: cancel is at 0 and the picture choice
        // at 1.
        ASSERT_EQ(shown->actions().size(), 2u);
        EXPECT_EQ(shown->actions()[0].title, localizedString("strlocAlertButtonCancel"));
        EXPECT_EQ(shown->actions()[1].title, localizedString("strlocChat_Input_Image"));
        a.robot->onMain([&] { EXPECT_EQ(shown->popoverAnchor().sourceView.lock(), a.screen->view()); });
        ASSERT_TRUE(a.robot->tapAlertButton(localizedString("strlocChat_Input_Image")));
        world_.drain();
        // The picker is looked up after the drain, and its table is needed for the row tapped
        // further down.
        auto picker = top<MyMediaPickerViewController>(a);
        ASSERT_TRUE(picker);
        ASSERT_TRUE(a.robot->pickImage(platform::media::Image(3000, 2000, platform::media::Rgba{0x20, 0x60, 0xA0, 0xFF})));
        ASSERT_TRUE(a.robot->crop());
        ASSERT_TRUE(a.robot->tapRow(picker->tableView(), {1, 0}));
        ASSERT_TRUE(a.robot->paste("inputField", caption));
        // Stopping before `confirmButton` lets a caller change the conditions first, as the
        // offline test does by cutting the link at this point.
        ASSERT_TRUE(a.robot->tap("saveButton"));
    }
};

TEST_F(ConversationActionsTest, OneToOneHeaderOpensTheOtherMembersProfileWithoutTheSendRow) {
    shareOneToOne();
    OpenedConversation a = open("A");
    ASSERT_TRUE(a.robot->tap("headerButtonProfile"));
    world_.drain();
    auto profile = top<MyContactProfileViewController>(a);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, bob_);
    // The counterpart is the profile reached from a group's sender sheet, where sending is
    // enabled.
    EXPECT_FALSE(profile->sendEnabled());
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
    snapshots_.snapshot(*a.robot, "alt-conversation-header-profile.png");
}

TEST_F(ConversationActionsTest, GroupHeaderAndSettingsButtonOpenTheGroupsSettings) {
    share("PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}}, {{"name", "Team"}});
    OpenedConversation a = open("A");
    // Both buttons must lead to the same screen, so one loop checks them with the same
    // expectations.
    for (const char* button : {"headerButtonProfile", "headerButtonSettings"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(a.robot->tap(button));
        world_.drain();
        auto settings = top<MyChatSettingsViewController>(a);
        ASSERT_TRUE(settings);
        EXPECT_TRUE(settings->hidesBottomBarWhenPushed());
        if (std::string(button) == "headerButtonSettings") snapshots_.snapshot(*a.robot, "alt-conversation-settings.png");
        // Without this pop the second button would be looked for under the settings of the first
        // pass.
        a.robot->onMain([&] { a.stack->navigation->pop(false); });
        world_.drain();
        EXPECT_EQ(a.stack->top(), a.screen);
    }
}

TEST_F(ConversationActionsTest, TheVideoButtonFollowsTheStoredSwitch) {
    shareOneToOne();
    for (const auto& [value, shows] : {std::pair{"", true}, {"ENABLED", true}, {"DISABLED", false}}) {
        SCOPED_TRACE(value);
        use("A");
        // A row without a value skips the write, so the screen opens with no switch stored by this
        // test; the other rows store theirs before the screen opens.
        if (*value) storeStreamingSwitch(value);
        OpenedConversation a = open("A");
        EXPECT_EQ(!a.robot->find("headerButtonRight")->hidden(), shows);
    }
}

TEST_F(ConversationActionsTest, TheVideoCallPushesTheLiveSessionAndTheOtherScreenShowsTheJoinedNotice) {
    shareOneToOne();
    // The service constants must be in place before a session or token is requested; the refusal
    // test below leaves them out on purpose.
    phone().runAsMain([&] { storeVideoSessionConstants(world_.world()); });
    // The optional keeps a callback that never came apart from one that came without a session.
    std::optional<std::string> session;
    phone().runAsMain([&] {
        MyTandivo::networkManager().streaming_getSessionForConversation(
            kChat, "1_V_1", ana_, [&](const auto& value, const auto&) { session = value; });
    });
    world_.drain();
    ASSERT_TRUE(session && !session->empty());
    storeStreamingId(*session);
    // B's screen is open before A joins, so the notice has to reach a screen already showing
    // rather than be loaded on opening.
    OpenedConversation b = open("B");
    OpenedConversation a = open("A");
    ASSERT_TRUE(a.robot->tap("headerButtonRight"));
    world_.drain();
    auto live = top<MyLiveStreamingViewController>(a);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->sessionId(), *session);
    EXPECT_EQ(live->conversationId(), kChat);
    EXPECT_FALSE(live->token().empty());
    EXPECT_TRUE(live->hidesBottomBarWhenPushed());
    // The token gives access to the session, so no log line may contain it.
    EXPECT_EQ(logLinesWith(log_, live->token()), 0u);
    snapshots_.snapshot(*a.robot, "alt-conversation-live.png");

    use("B");
    world_.drain();
    const auto shown = b.messages();
    // Exactly one message: joining writes a single notice, sent in A's name.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].details.message_type, "SYSTEM");
    EXPECT_EQ(shown[0].details.senderId, ana_);
    snapshots_.snapshot(*b.robot, "alt-conversation-joined.png");
}

TEST_F(ConversationActionsTest, ARefusedTokenOrNoSessionShowsTheConnectionAlertAndJoinsNothing) {
    shareOneToOne();
    // No service addresses stored: any token request is refused.
    for (const char* streamingId : {"", "-Nsession-unknown"}) {
        SCOPED_TRACE(streamingId);
        // Rewrites the conversation in the cloud and on the phone before each opening, so the
        // second pass does not see the first one's id.
        storeStreamingId(streamingId);
        OpenedConversation a = open("A");
        ASSERT_TRUE(a.robot->tap("headerButtonRight"));
        world_.drain();
        EXPECT_EQ(connectionAlert(a), expectedConnectionAlert());
        EXPECT_EQ(a.stack->top(), a.screen);
        // The alert is closed through its own first button, so the next pass cannot mistake it for
        // a new one.
        ASSERT_TRUE(a.robot->tapAlertButton(a.robot->alert()->actions().at(0).title));
        world_.drain();
    }
    // Counted after both passes, so a notice written by either of them would show here.
    EXPECT_EQ(systemMessagesInCloud(), 0u);
}

TEST_F(ConversationActionsTest, AClosedScreenPushesNoLiveSessionAndJoinsNothing) {
    shareOneToOne();
    phone().runAsMain([&] { storeVideoSessionConstants(world_.world()); });
    storeStreamingId("-Nsession-later");
    OpenedConversation a = open("A");
    // Closed before the token comes.
    a.robot->onMain([&] {
        // The tap and the pop share one main-thread block, so no answer can be handled between
        // them.
        a.screen->onClick_videoCall();
        a.stack->navigation->pop(false);
    });
    // The test's own reference would keep the closed screen alive; dropping it before the drain
    // lets the token arrive when the test no longer holds the screen.
    a.screen.reset();
    world_.drain();
    EXPECT_FALSE(std::dynamic_pointer_cast<MyLiveStreamingViewController>(a.stack->top()));
    EXPECT_EQ(systemMessagesInCloud(), 0u);
}

TEST_F(ConversationActionsTest, APictureAttachedReachesTheOtherScreenWithItsCaption) {
    shareOneToOne();
    OpenedConversation b = open("B");
    OpenedConversation a = open("A");
    ASSERT_TRUE(a.robot->tap("attachButton"));
    snapshots_.snapshot(*a.robot, "alt-conversation-attach-sheet.png");
    // `pickPicture` taps the attach button itself and expects a fresh sheet, so the one opened for
    // the snapshot has to go first.
    a.robot->onMain([&] { a.stack->navigation->dismiss(false); });
    world_.drain();
    pickPicture(a, "Harbour");
    ASSERT_TRUE(a.robot->tap("confirmButton"));
    world_.drain();
    EXPECT_EQ(a.stack->top(), a.screen);
    EXPECT_EQ(connectionAlert(a), "");
    // The clock moves on before the overlay is checked, so one that takes a moment to leave is not
    // counted as stuck.
    a.robot->advance(1000);
    EXPECT_FALSE(overlayVisible(a));
    const auto sent = a.messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].media.file_type, "IMAGE");
    EXPECT_EQ(sent[0].media.caption, "Harbour");

    use("B");
    world_.drain();
    const auto received = b.messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].details.senderId, ana_);
    EXPECT_EQ(received[0].media.caption, "Harbour");
    ASSERT_TRUE(imageCell(b, 0));
    // Back on A, the drain lets whatever B's phone reported about the picture reach A before the
    // marks are read; either mark is accepted.
    use("A");
    world_.drain();
    const std::string ticks = a.marks(0);
    EXPECT_TRUE(ticks == "1" || ticks == "2") << ticks;
    snapshots_.snapshot(*a.robot, "alt-conversation-picture-sent.png");
    snapshots_.snapshot(*b.robot, "alt-conversation-picture-received.png");
}

TEST_F(ConversationActionsTest, OfflineAPictureSendShowsTheConnectionAlertAndStoresNothingInTheCloud) {
    shareOneToOne();
    OpenedConversation a = open("A");
    pickPicture(a, "Harbour");
    // The link goes down only after the picture is ready, so the send itself is the one step that
    // meets the missing connection.
    setOnline(false);
    ASSERT_TRUE(a.robot->tap("confirmButton"));
    world_.drain();
    a.robot->advance(1000);
    EXPECT_FALSE(overlayVisible(a));
    EXPECT_EQ(connectionAlert(a), expectedConnectionAlert());
    // Null means that nothing at all was written under the conversation's messages, not even a
    // partial entry.
    EXPECT_TRUE(cloud(std::string("conversations/") + kChat + "/messages").is_null());
}

TEST_F(ConversationActionsTest, TappingAReceivedPictureOpensTheImageViewerAndADocumentOpensNothing) {
    shareOneToOne();
    use("B");
    sendMedia("PDF", pdfBytes(1), "plan.pdf");
    // The second between the two sends gives them different times. The newest is listed first, so
    // the picture is item 0 and the document item 1.
    world_.advance(1000);
    sendMedia("IMAGE", pngBytes(300, 200), "Harbour");
    OpenedConversation a = open("A");
    ASSERT_EQ(a.messages().size(), 2u);

    auto document = imageCell(a, 1);
    // A document is drawn by the same cell class as a picture, so the tap below reaches the same
    // button and only the file type differs.
    ASSERT_TRUE(document);
    ASSERT_TRUE(a.robot->tap(document->messageButton()));
    // Checked before the drain, so an overlay that came up and left again during it would not slip
    // through.
    EXPECT_FALSE(overlayVisible(a));
    world_.drain();
    EXPECT_FALSE(presentedBy(*a.robot, *a.stack));

    auto picture = imageCell(a, 0);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(a.robot->tap(picture->messageButton()));
    world_.drain();
    // The viewer is presented inside a navigation controller of its own, not pushed on the
    // conversation's stack, so `top` would not find it.
    auto viewer = std::dynamic_pointer_cast<platform::ui::NavigationController>(presentedBy(*a.robot, *a.stack));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(std::dynamic_pointer_cast<MyImageViewController>(viewer->topViewController()));
    a.robot->advance(1000);
    EXPECT_FALSE(overlayVisible(a));
}

TEST_F(ConversationActionsTest, InAGroupALongPressOnAnotherMembersPictureOffersTheSendersProfile) {
    share("PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}}, {{"name", "Team"}});
    use("B");
    sendMedia("IMAGE", pngBytes(300, 200), "from Bruno");
    // Ana's picture is sent a second after Bruno's, which puts hers at item 0 and his at item 1.
    world_.advance(1000);
    use("A");
    sendMedia("IMAGE", pngBytes(300, 200), "from Ana");
    OpenedConversation a = open("A");
    ASSERT_EQ(a.messages().size(), 2u);

    auto own = imageCell(a, 0);
    ASSERT_TRUE(own);
    // The same press as on Bruno's picture below, so the only difference is who sent it.
    ASSERT_TRUE(a.robot->press(own->messageButton(), 800));
    world_.drain();
    EXPECT_FALSE(sheet(a)) << "the member's own picture";

    auto bobs = imageCell(a, 1);
    ASSERT_TRUE(bobs);
    ASSERT_TRUE(a.robot->press(bobs->messageButton(), 800));
    world_.drain();
    auto shown = sheet(a);
    ASSERT_TRUE(shown);
    const std::string action = localizedString("strlocChat_Message_Options_Info_User") + " Bruno Bianchi";
    ASSERT_EQ(shown->actions().size(), 2u);
    EXPECT_EQ(shown->actions()[1].title, action);
    a.robot->onMain([&] { EXPECT_EQ(shown->popoverAnchor().sourceView.lock(), a.screen->view()); });
    snapshots_.snapshot(*a.robot, "alt-conversation-sender-sheet.png");
    // The action is found by its full title, prefix and sender's name together.
    ASSERT_TRUE(a.robot->tapAlertButton(action));
    world_.drain();
    auto profile = top<MyContactProfileViewController>(a);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, bob_);
    EXPECT_TRUE(profile->sendEnabled());
}

TEST_F(ConversationActionsTest, ASenderNameHoldingAPatternShowsAsWrittenAndAnUnknownSenderOpensNoProfile) {
    share("PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}}, {{"name", "Team"}});
    MyTD_Message ghost = newMessage(kChat, "PRIVATE_GROUP", "", {}, "MEDIA");
    ghost.details.messageId = "-Nghost-picture";
    // This id belongs to neither member shared above, so there is no profile to open for it.
    ghost.details.senderId = "nobody-uid";
    // If the name were used as a format string, `%@` and `%d` would be replaced or would read
    // arguments that do not exist; the title must hold them unchanged.
    ghost.details.sender_fullname = "Gina %@ %d Ghost";
    ghost.media.file_type = "IMAGE";
    ghost.status = "READ";
    // Written straight into the phone's message table, because no phone in the test could send as
    // this member.
    phone().runAsMain([&] { messageTable().insertUpdateMessage(ghost); });
    OpenedConversation a = open("A");
    auto cell = imageCell(a, 0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(a.robot->press(cell->messageButton(), 800));
    world_.drain();
    const std::string action = localizedString("strlocChat_Message_Options_Info_User") + " Gina %@ %d Ghost";
    auto shown = sheet(a);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->actions().size(), 2u);
    EXPECT_EQ(shown->actions()[1].title, action);
    ASSERT_TRUE(a.robot->tapAlertButton(action));
    world_.drain();
    // The sheet still offers the action for such a sender, but tapping it leaves the conversation
    // on top.
    EXPECT_EQ(a.stack->top(), a.screen);
}

TEST_F(ConversationActionsTest, InAOneToOneConversationALongPressOpensNothing) {
    shareOneToOne();
    use("B");
    sendMedia("IMAGE", pngBytes(300, 200), "from Bruno");
    OpenedConversation a = open("A");
    auto bobs = imageCell(a, 0);
    // Asserting the cell first makes sure a missing sheet comes from the conversation's type and
    // not from a picture that was never there to press.
    ASSERT_TRUE(bobs);
    ASSERT_TRUE(a.robot->press(bobs->messageButton(), 800));
    world_.drain();
    EXPECT_FALSE(sheet(a));
}

}  // namespace
}  // namespace tandivo::test
