// The conversation screen between A and B: the title with the connection look and presence, sending text
// with its ticks, the render throttle, the message at opening, the badge, the back swipe, the picture road
// and the modal Cancel that leaves no observation behind.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatImagePreviewVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatStatusTitle.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/foundation/log.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/label.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/navigation_bar.h"
#include "tests/support/chat_ui_fixture.h"
#include "tests/support/json.h"
#include "tests/support/ui/text_shown.h"

namespace tandivo::chat::test {
namespace {

using tandivo::test::textCutProblem;

// Most tests open the screen on Device a, act through robot and then compare what the screen or
// handlerAB holds. UI and handler state is read inside onMain, so values needed outside are copied
// into locals first. An ASSERT inside such a lambda leaves the lambda only; the test body goes on
// after it.
class ChatMessagesVCTest : public ChatUiFixture {
protected:
    // The lambda fills in the screen before it opens. An empty fullname means no name at all:
    // storedFullname is reset, because ChatUser(userId, "") alone would leave the name to whatever
    // the constructor makes of an empty string.
    std::shared_ptr<ChatMessagesVC> openWith(const std::string& userId, const std::string& fullname = "") {
        return openConversation(a, [&](ChatMessagesVC& screen) {
            screen.recipient = fullname.empty() ? ChatUser(userId, "") : ChatUser(userId, fullname);
            if (fullname.empty()) screen.recipient->storedFullname.reset();
        });
    }
    // Runs in onMain without naming a Device, so it suits the screens the tests open on a. The
    // group test reads C's subtitle under onMain(c) instead.
    std::string subtitle(const ChatMessagesVC& screen) {
        std::string text;
        onMain([&] { text = screen.titleView()->statusLabel->text(); });
        return text;
    }
    // Dereferences handlerAB, so it must not be called once a test has reset that pointer. An
    // empty result means that the handler holds no messages.
    std::vector<int32_t> statuses() {
        std::vector<int32_t> found;
        onMain([&] { found = statusesOf(*handlerAB); });
        return found;
    }
};

TEST_F(ChatMessagesVCTest, TheTitleNamesTheRecipientAndFollowsItsPresence) {
    auto screen = openWith("B", "B Name");
    EXPECT_EQ(screen->title(), "B Name");
    EXPECT_EQ(subtitle(*screen), "online");
    onMain([&] {
        EXPECT_FALSE(screen->titleView()->usernameButton->hidden());
        EXPECT_TRUE(screen->titleView()->activityIndicator->hidden());
        EXPECT_TRUE(screen->sendButton()->enabled());
    });
    robot.picture("chat-conversation-online");
    // Only B's link is cut. A stays connected, so the subtitle moves from presence to last access
    // time and not to the waiting text.
    setLink(b, false);
    EXPECT_EQ(subtitle(*screen), "ultimo accesso pochi secondi fa");
    onMain([&] {
        auto bar = screen->navigationController()->navigationBar();
        // The subtitle has just grown from "online" to a much longer text, so the bar is laid out
        // before measuring. The label is then checked against both the bar and the title view, as
        // it could fit one and be cut by the other; an empty string means no problem was found.
        bar->layoutIfNeeded();
        EXPECT_EQ(textCutProblem(*screen->titleView()->statusLabel, *bar), "");
        EXPECT_EQ(textCutProblem(*screen->titleView()->statusLabel, *screen->titleView()), "");
    });

    // Here openWith drops the stored name, which is the case the title has to cover with the id.
    // The subtitle is plain "offline", unlike B's above, which had a last access to tell.
    auto never = openWith("Z");
    EXPECT_EQ(never->title(), "Z") << "a recipient without a name shows its id";
    EXPECT_EQ(subtitle(*never), "offline");
}

// The look follows the link while the screen shows: opened offline it offers no sending, and once the
// link is back its member sends without reopening it; a link lost again takes the offer back.
TEST_F(ChatMessagesVCTest, OpenedWhileCutOffTheScreenSendsOnceTheLinkIsBack) {
    setLink(a, false);
    auto screen = openWith("B", "B Name");
    // Shared by both ways into this state, opening without a link and losing it while the screen
    // shows, so that the two are held to the same look.
    const auto offline = [&] {
        onMain([&] {
            EXPECT_TRUE(screen->titleView()->activityIndicator->animating());
            EXPECT_TRUE(screen->titleView()->usernameButton->hidden());
            EXPECT_FALSE(screen->sendButton()->enabled());
        });
        EXPECT_EQ(subtitle(*screen), "In attesa di rete…");
    };
    offline();
    robot.picture("chat-conversation-offline");

    setLink(a, true);
    onMain([&] {
        EXPECT_TRUE(screen->titleView()->activityIndicator->hidden());
        EXPECT_FALSE(screen->titleView()->activityIndicator->animating());
        EXPECT_FALSE(screen->titleView()->usernameButton->hidden());
        EXPECT_TRUE(screen->sendButton()->enabled());
    });
    EXPECT_EQ(subtitle(*screen), "online");
    ASSERT_TRUE(robot.type("messageTextField", "back online"));
    ASSERT_TRUE(robot.tap("sendButton"));
    onMain([&] {
        // The size is asserted before index 0 is read, since indexing an empty list would be
        // undefined behaviour.
        ASSERT_EQ(handlerAB->messages().size(), 1u);
        EXPECT_EQ(handlerAB->messages()[0].text, "back online");
    });
    EXPECT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusSent});

    setLink(a, false);
    offline();
}

// A phone that already knows the other's presence still says first that it waits for the link.
TEST_F(ChatMessagesVCTest, OpenedWhileCutOffWithPresenceKnownTheSubtitleWaitsForTheLink) {
    // This screen is open while B goes away, which is how A's phone comes to know B's last access
    // before its own link is cut.
    auto first = openWith("B", "B Name");
    setLink(b, false);
    ASSERT_EQ(subtitle(*first), "ultimo accesso pochi secondi fa");

    setLink(a, false);
    EXPECT_EQ(subtitle(*first), "In attesa di rete…");
    auto screen = openWith("B", "B Name");
    EXPECT_EQ(subtitle(*screen), "In attesa di rete…");
    // A minute passes while A is cut off. The waiting text must not give way to the known
    // presence, and the same minute shows up once the link is back: "pochi secondi fa" has become
    // "circa un minuto fa".
    world.advance(60'000);
    EXPECT_EQ(subtitle(*screen), "In attesa di rete…");
    robot.picture("chat-conversation-offline-presence-known");

    setLink(a, true);
    EXPECT_EQ(subtitle(*screen), "ultimo accesso circa un minuto fa");
}

TEST_F(ChatMessagesVCTest, SentTextKeepsItsSpacesGoesThroughTheTicksAndBlankTextStays) {
    // B's handler is made now but connected only after the first status check. Until then the
    // message can be seen at Sent; connecting it is what brings the return receipt.
    auto handlerBA = handlerOn(b, "A");
    auto screen = openWith("B", "B Name");
    ASSERT_TRUE(robot.type("messageTextField", " \t "));
    ASSERT_TRUE(robot.tap("sendButton"));
    onMain([&] { EXPECT_EQ(screen->messageTextField()->text(), " \t "); });
    EXPECT_TRUE(statuses().empty());

    // The refused blanks are still in the field, as just checked, so it is emptied by hand to keep
    // them out of the next text, which is compared space for space.
    onMain([&] { screen->messageTextField()->setText(""); });
    ASSERT_TRUE(robot.type("messageTextField", "  hi  "));
    ASSERT_TRUE(robot.tap("sendButton"));
    onMain([&] {
        EXPECT_EQ(screen->messageTextField()->text(), "");
        ASSERT_EQ(handlerAB->messages().size(), 1u);
        EXPECT_EQ(handlerAB->messages()[0].text, "  hi  ");
    });
    EXPECT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusSent});
    connect(b, handlerBA);
    EXPECT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusReturnReceipt});
    onMain(b, [&] {
        ASSERT_EQ(handlerBA->messages().size(), 1u);
        EXPECT_EQ(handlerBA->messages()[0].sender, "A");
    });
    robot.picture("chat-conversation-sent");
}

// B reads a message while A's conversation is closed; A's phone starts the engine again and opens it: the
// double tick shows though no new message arrived.
TEST_F(ChatMessagesVCTest, AReceiptThatCameWhileTheConversationWasClosedShowsItsTickWhenItOpens) {
    auto first = openWith("B", "B Name");
    ASSERT_TRUE(robot.type("messageTextField", "hi"));
    ASSERT_TRUE(robot.tap("sendButton"));
    ASSERT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusSent});
    onMain([&] {
        // Takes A's conversation fully apart. The new root makes the window let go of the screen,
        // the handler is disposed and taken out of the manager, and the test drops its own
        // pointers. Anything left over could hear the receipt live and hide the catching up that
        // is tested here.
        platform::ui::Application::current().mainWindow()->setRootViewController(
            platform::ui::ViewController::create<platform::ui::ViewController>());
        handlerAB->dispose();
        ChatManager::getInstance()->removeConversationHandler("B");
        first.reset();
        handlerAB.reset();
    });
    world.drain();

    // B reads the message now, while A has no open conversation to be told of it. A's engine is
    // started only afterwards, so the tick has to come from what the opening fetches or restores.
    connect(b, handlerOn(b, "A"));
    startEngine(a, "A");
    auto screen = openWith("B", "B Name");
    std::vector<int32_t> shown;
    onMain([&] {
        // The messages come from the new screen's own handler, because handlerAB was reset above.
        for (const auto& message : screen->conversationHandler()->messages()) shown.push_back(message.status);
        auto table = screen->containerTVC()->tableView();
        // The conversation holds one message, sent by A, so it must be row 0 and a right-hand
        // cell. The status alone would not prove that the tick is drawn, so the cell's image is
        // compared with the bundled double check too.
        auto cell = std::dynamic_pointer_cast<ChatTextMessageRightCell>(table->cellForRow({0, 0}));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->statusImageView->image());
        EXPECT_EQ(chatTableMarkProblem(*cell->statusImageView->image(), platform::ui::BundleImages::named("chat_double_check.png")), "");
    });
    EXPECT_EQ(shown, std::vector<int32_t>{ChatMessage::kStatusReturnReceipt});
    robot.picture("chat-conversation-receipt-caught-up");
}

TEST_F(ChatMessagesVCTest, TenAddedEventsWithinHalfASecondDrawTwiceAndAChangeDrawsAtOnce) {
    auto screen = openWith("B", "B Name");
    const int before = screen->renders();
    // The events are raised on the handler directly with blank messages, so only the drawing is
    // exercised. All ten come in one piece of main queue work, with no time passing between them.
    onMain([&] {
        for (int n = 0; n < 10; ++n) handlerAB->notifyEvent(ChatConversationHandler::kEventMessageAdded, ChatMessage{});
    });
    robot.drain();
    // The first event draws without waiting, giving before + 1. The other nine are gathered into a
    // single draw when the throttle time is over, giving before + 2.
    EXPECT_EQ(screen->renders(), before + 1);
    robot.advance(ChatMessagesVC::kRenderThrottleMs);
    EXPECT_EQ(screen->renders(), before + 2);
    const auto table = screen->containerTVC()->tableView();
    const int reloads = table->reloadCount();
    // A changed message does not wait for the throttle: draining the queue, with no time advanced,
    // is enough for one more table reload.
    onMain([&] { handlerAB->notifyEvent(ChatConversationHandler::kEventMessageChanged, ChatMessage{}); });
    robot.drain();
    EXPECT_EQ(table->reloadCount(), reloads + 1);
}

TEST_F(ChatMessagesVCTest, AMessageAtOpeningIsSentOnceAndBringsTheKeyboard) {
    auto screen = openConversation(a, [](ChatMessagesVC& opened) {
        opened.recipient = ChatUser("B", "B Name");
        // Both opening fields are set before the screen opens. The text goes out with the
        // attributes given here, and the field is empty afterwards, so nothing is left there to be
        // sent a second time.
        opened.textToSendAsChatOpens = "hello from the list";
        opened.attributesToSendAsChatOpens = nlohmann::json{{"origin", "list"}};
    });
    onMain([&] {
        ASSERT_EQ(handlerAB->messages().size(), 1u);
        EXPECT_EQ(handlerAB->messages()[0].text, "hello from the list");
        EXPECT_EQ(handlerAB->messages()[0].attributes, (nlohmann::json{{"origin", "list"}}));
        EXPECT_FALSE(screen->textToSendAsChatOpens);
        EXPECT_TRUE(screen->messageTextField()->isFirstResponder());
    });
}

TEST_F(ChatMessagesVCTest, TheBadgeShowsPositiveCountsAndTheBackSwipeIsRefused) {
    auto screen = openWith("B", "B Name");
    onMain([&] {
        // Zero and negative counts both hide the label. The text is compared with the literal "3"
        // because that is the one positive count in the list; another positive pair would need its
        // own expected text.
        for (const auto& [count, shown] : std::vector<std::pair<int, bool>>{{3, true}, {0, false}, {-2, false}}) {
            screen->unread_count = count;
            screen->updateUnreadMessagesCount();
            EXPECT_EQ(screen->unreadLabel()->hidden(), !shown) << count;
            if (shown) {
                EXPECT_EQ(screen->unreadLabel()->text(), "3");
            }
        }
        auto navigation = screen->navigationController();
        EXPECT_FALSE(screen->backSwipeShouldBegin(*navigation));
    });
}

TEST_F(ChatMessagesVCTest, APictureTurnedRightIsPreviewedUprightThenSentWithItsTicks) {
    auto screen = openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("attachButton"));
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    // The pixels are 4000 by 3000, but turned right the upright picture is 3000 wide and 4000
    // high. Scaled by 0.3 that gives the 900 by 1200 expected below. A preview that ignored the
    // orientation would come out wider than high.
    platform::media::Image picked(4000, 3000, platform::media::Rgba{30, 90, 160, 255});
    picked.setOrientation(platform::media::Orientation::Right);
    ASSERT_TRUE(robot.pickImage(picked));
    // The preview is shown inside a navigation controller of its own, so the top screen is that
    // wrapper and the preview is its top view controller.
    auto shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(robot.topScreen());
    ASSERT_TRUE(shown);
    auto preview = std::dynamic_pointer_cast<ChatImagePreviewVC>(shown->topViewController());
    ASSERT_TRUE(preview);
    onMain([&] {
        ASSERT_TRUE(preview->image);
        EXPECT_EQ(preview->image->pointWidth(), 900);
        EXPECT_EQ(preview->image->pointHeight(), 1200);
        EXPECT_EQ(preview->recipientFullnameLabel()->text(), "> B Name");
    });
    robot.picture("chat-image-preview");
    ASSERT_TRUE(robot.tap("sendButton"));
    onMain([&] {
        ASSERT_EQ(handlerAB->messages().size(), 1u);
        EXPECT_TRUE(handlerAB->messages()[0].typeImage());
    });
    EXPECT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusSent});
    robot.picture("chat-image-sent");
}

TEST_F(ChatMessagesVCTest, ACancelledPreviewSendsNothing) {
    openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("attachButton"));
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    ASSERT_TRUE(robot.pickImage(platform::media::Image(40, 30, platform::media::Rgba{1, 2, 3, 255})));
    ASSERT_TRUE(robot.tap("cancel"));
    // The picture was picked and previewed, yet the handler holds no message at all, not even a
    // failed one.
    EXPECT_TRUE(statuses().empty());
}

TEST_F(ChatMessagesVCTest, WithoutACameraTheSheetOffersTheLibraryOnly) {
    // Availability is set before the attach button is tapped, since the tap is what brings up the
    // sheet.
    onMain([&] { robot.application().setCameraAvailable(false); });
    openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("attachButton"));
    auto sheet = robot.alert();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action.title);
    // The whole list is compared in order, so a camera entry anywhere would fail. The other source
    // and the cancel entry remain beside the library.
    EXPECT_EQ(titles, (std::vector<std::string>{"Foto dalla libreria", "Dropbox", "Annulla"}));
}

TEST_F(ChatMessagesVCTest, TheKeyboardLiftsTheWriteBarAndATapElsewhereEndsEditing) {
    std::vector<ChatMessage> many;
    // Thirty messages, even numbers from B and odd ones from A, each timed one unit after the one
    // before. The last therefore lands in row 29, the row checked once the keyboard is up.
    for (int n = 0; n < 30; ++n) many.push_back(message("k" + std::to_string(n), n % 2 ? "A" : "B", "line " + std::to_string(n), noon(0) + n));
    place(many);
    auto screen = openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("messageTextField"));
    double keyboard = 0;
    onMain([&] {
        keyboard = robot.application().keyboard().shownFrame().height();
        ASSERT_GT(keyboard, 0);
        const platform::ui::Rect bar = screen->bottomView()->frame();
        // The bar's lower edge must meet the keyboard's upper edge exactly. In a view 800 high
        // with a keyboard of 300, for example, the bar would end at 500; once editing ends it is
        // back at the full height.
        EXPECT_DOUBLE_EQ(bar.maxY(), screen->view()->bounds().height() - keyboard);
        EXPECT_TRUE(screen->containerTVC()->isIndexPathVisible({0, 29})) << "the last message stays in view";
    });
    robot.picture("chat-conversation-keyboard");
    ASSERT_TRUE(robot.tap(screen->containerTVC()->tableView()));
    onMain([&] {
        EXPECT_FALSE(screen->messageTextField()->isFirstResponder());
        EXPECT_DOUBLE_EQ(screen->bottomView()->frame().maxY(), screen->view()->bounds().height());
    });
}

TEST_F(ChatMessagesVCTest, PlaySoundPlaysTheBundlesInlineSound) {
    auto screen = openWith("B", "B Name");
    onMain([&] {
        screen->playSound();
        const auto played = platform::ui::SystemSound::played();
        // Exactly one sound also means that opening the conversation played none.
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].filename(), "inline.caf");
    });
}

TEST_F(ChatMessagesVCTest, AMemberTakenOutOfTheGroupLosesTheWriteBoxAndUpdatesUntilAddedBack) {
    const std::string groupId = createTeam();
    auto team = groupOn(c, groupId);
    ASSERT_TRUE(team);
    // The screen is given C's own copy of the group, read on C's Device, and is opened there. Its
    // state is therefore read under onMain(c) from here on.
    auto screen = openConversation(c, [&](ChatMessagesVC& opened) { opened.group = *team; });
    EXPECT_EQ(screen->title(), "Team");
    onMain(c, [&] { EXPECT_EQ(screen->titleView()->statusLabel->text(), "Ada, Bruno, Carla"); });
    onMain(c, [&] { EXPECT_FALSE(screen->bottomView()->hidden()); });
    EXPECT_TRUE(screen->observing());

    // A makes the change on its own Device and C learns of it only through the world, which is why
    // the queues are drained afterwards. The group is looked up again on each call, so adding C
    // back starts from the membership that the removal left.
    const auto changeMembers = [&](bool add) {
        onMain(a, [&] {
            auto manager = ChatManager::getInstance();
            auto group = manager->groupById(groupId);
            ASSERT_TRUE(group);
            const auto done = [](const platform::OptionalError& error) { EXPECT_FALSE(error); };
            if (add) manager->addMember("C", *group, done);
            else manager->removeMember("C", *group, done);
        });
        world.drain();
    };
    changeMembers(false);
    onMain(c, [&] { EXPECT_TRUE(screen->bottomView()->hidden()); });
    EXPECT_FALSE(screen->observing());
    // The fixture's robot works for A, so C's screen needs a robot of its own for the picture.
    tandivo::test::UiRobot robotC{world, c};
    robotC.picture("chat-group-left");

    changeMembers(true);
    onMain(c, [&] { EXPECT_FALSE(screen->bottomView()->hidden()); });
    EXPECT_TRUE(screen->observing());
    const int renders = screen->renders();
    // B sends the message, so a new draw on C's screen can come only from updates reaching it
    // again. The draws are compared with "greater than" because their exact number is not the
    // point here.
    onMain(b, [&] {
        auto group = ChatManager::getInstance()->groupById(groupId);
        ASSERT_TRUE(group);
        ChatManager::getInstance()->getConversationHandlerForGroup(*group)->sendTextMessage("welcome back", {});
    });
    world.drain();
    EXPECT_GT(screen->renders(), renders) << "messages flow again";
}

TEST_F(ChatMessagesVCTest, APictureWhoseUploadIsRefusedEndsAtTheFailedIcon) {
    // The storage server now refuses every write. setRules returns an error if it does not accept
    // the rules, and without them the upload would not be refused, so the test stops there.
    ASSERT_FALSE(world.world().shared<platform::cloud::StorageServer>().setRules(
        std::vector<platform::cloud::RuleFile>{
            {"refusing", nlohmann::json::parse(R"({"rules": {".read": "true", ".write": "false"}})")}}));
    auto screen = openWith("B", "B Name");
    // Sends straight from the screen, leaving out the sheet and the preview. The message is not
    // dropped when its upload fails: it stays in the conversation with the failed status.
    onMain([&] { screen->sendImage(platform::media::Image(40, 30, platform::media::Rgba{1, 2, 3, 255})); });
    robot.drain();
    EXPECT_EQ(statuses(), std::vector<int32_t>{ChatMessage::kStatusFailed});
}

TEST_F(ChatMessagesVCTest, InAGroupWithoutTheUserTheBoxHidesAndTheMessageAtOpeningIsNotSent) {
    ChatGroup others("g-others", "Others");
    others.owner = "B";
    // The members are B and C only, and the owner is B, so A opens a group that it has no part in.
    others.members = ChatGroup::membersArray2Dictionary({"B", "C"});
    auto screen = openConversation(a, [&](ChatMessagesVC& opened) {
        opened.group = others;
        opened.textToSendAsChatOpens = "let me in";
    });
    onMain([&] {
        EXPECT_TRUE(screen->bottomView()->hidden());
        ASSERT_TRUE(screen->conversationHandler());
        EXPECT_TRUE(screen->conversationHandler()->messages().empty());
        // Calling sendMessage directly goes past the hidden box. The screen itself must refuse the
        // text, not merely leave A nowhere to type it.
        screen->sendMessage("still not");
        EXPECT_TRUE(screen->conversationHandler()->messages().empty());
    });
}

// A opens, on a store that holds nothing of it, the conversation with C, whose history in A's copy is 100
// messages: the screen shows the newest 40; scrolled up to its first row it shows the 40 before, the row that
// stood first still at the top, then the last 20, read from the cloud and kept in the store; at the oldest a
// further scroll up adds nothing. Opened again on a new handler with the link cut, it pages back through the
// store alone.
TEST_F(ChatMessagesVCTest, ScrolledUpToItsFirstRowTheScreenShowsThePageBeforeIt) {
    placeInAsCopy("C", historyWith("C", 100));
    world.drain();
    auto screen = openWith("C", "C Name");
    const auto table = [&] { return screen->containerTVC()->tableView(); };
    // The count alone would not tell where a page was added, so it is paired with the id of the
    // oldest message held. With 100 messages numbered from 1000000, the newest 40 begin at 1000060
    // and the page before them at 1000020.
    const auto shown = [&] {
        std::pair<int, std::string> rows;
        onMain([&] {
            rows = {table()->numberOfRows(0), screen->conversationHandler()->messages().front().messageId.value_or("")};
        });
        return rows;
    };
    // The offset goes to 300 first so that the next step really arrives at the top. Setting 0 on a
    // table already at 0 would be no movement. The drain then lets the page load.
    const auto scrollUp = [&] {
        onMain([&] {
            table()->setContentOffset({0, 300});
            table()->setContentOffset({0, 0});
        });
        world.drain();
    };
    EXPECT_EQ(shown(), (std::pair<int, std::string>{40, "C-1000060"}));

    scrollUp();
    EXPECT_EQ(shown(), (std::pair<int, std::string>{80, "C-1000020"}));
    // Forty rows went in above, so the former row 0 is now row 40. Its top must lie at the content
    // offset, within half a point, or the reader would see the list jump.
    onMain([&] { EXPECT_NEAR(table()->rectForRow({0, 40}).minY(), table()->contentOffset().y, 0.5) << "the row first before"; });
    scrollUp();
    EXPECT_EQ(shown(), (std::pair<int, std::string>{100, "C-1000000"}));
    scrollUp();
    EXPECT_EQ(shown(), (std::pair<int, std::string>{100, "C-1000000"})) << "at the oldest";
    std::vector<ChatMessage> stored;
    onMain(a, [&] { stored = ChatDB::getSharedInstance().getAllMessagesForConversation("C"); });
    EXPECT_EQ(stored.size(), 100u);

    onMain([&] {
        // The old handler holds all 100 messages. Disposing and removing it makes the next opening
        // start from a new one, which shows the newest 40 again.
        auto manager = ChatManager::getInstance();
        manager->getConversationHandlerForRecipient(ChatUser("C", "C Name"))->dispose();
        manager->removeConversationHandler("C");
    });
    setLink(a, false);
    screen = openWith("C", "C Name");
    EXPECT_EQ(shown(), (std::pair<int, std::string>{40, "C-1000060"})) << "restored";
    scrollUp();
    EXPECT_EQ(shown(), (std::pair<int, std::string>{80, "C-1000020"})) << "offline, from the store";
}

TEST_F(ChatMessagesVCTest, TheTitleButtonCallsTheHostsProfileCallbackWithTheRecipient) {
    std::vector<std::string> shown;
    onMain([&] {
        // The callback sits in the shared ChatUIManager and holds the local list by reference, so
        // it may run only while this test's body is alive.
        ChatUIManager::getInstance().pushProfileCallback = [&shown](const ChatUser& user, platform::ui::ViewController&) {
            shown.push_back(user.userId.value_or("") + " / " + user.fullname());
        };
    });
    openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("usernameButton"));
    EXPECT_EQ(shown, std::vector<std::string>{"B / B Name"});
}

TEST_F(ChatMessagesVCTest, APickedPictureThatCannotBeDrawnPreviewsAndSendsNothing) {
    auto screen = openWith("B", "B Name");
    ASSERT_TRUE(robot.tap("attachButton"));
    ASSERT_TRUE(robot.tapAlertButton("Foto dalla libreria"));
    // The capture begins just before the pick, so the text looked for can come only from handling
    // the picture.
    platform::LogCapture log;
    // A default Image has nothing to draw. Picking it must log that, present no preview and leave
    // the handler without messages.
    ASSERT_TRUE(robot.pickImage(platform::media::Image()));
    EXPECT_TRUE(log.contains("cannot be drawn"));
    EXPECT_FALSE(screen->navigationController()->presentedViewController());
    EXPECT_TRUE(statuses().empty());
}

TEST_F(ChatMessagesVCTest, CancelDismissesThenCallsBackOnceAndLeavesNoObservation) {
    int called = 0;
    auto screen = openConversation(
        a,
        [&](ChatMessagesVC& opened) {
            opened.recipient = ChatUser("B", "B Name");
            opened.dismissModalCallback = [&called] { ++called; };
        },
        true);
    // Checked before Cancel as well, so that the false below is a change and not the state the
    // screen had from the start.
    EXPECT_TRUE(screen->observing());
    ASSERT_TRUE(robot.tap("cancel"));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(screen->observing());
    const int renders = screen->renders();
    // The handler outlives the dismissed screen and still raises events. Time is advanced by the
    // whole throttle period too, so that neither a draw at once nor a delayed one can go
    // unnoticed.
    onMain([&] { handlerAB->notifyEvent(ChatConversationHandler::kEventMessageAdded, ChatMessage{}); });
    robot.advance(ChatMessagesVC::kRenderThrottleMs);
    EXPECT_EQ(screen->renders(), renders);
}

// The last owner of a screen may let go of it anywhere: on a thread that does no Device's work, or in the
// work of another Device. What the screen observes still ends on its own Device's main queue, its render
// timer (armed by a message that just arrived) among it.
TEST_F(ChatMessagesVCTest, AScreenLetGoOutsideItsDeviceEndsWhatItObservesInsideIt) {
    for (const bool inAnotherDevicesWork : {false, true}) {
        SCOPED_TRACE(inAnotherDevicesWork ? "let go in B's work" : "let go on the test's thread");
        auto screen = openWith("B", "B Name");
        onMain([&] {
            // The event arms the render timer, and the new root then makes the window let go of
            // the screen. After the drain the local pointer should be the last owner, so the place
            // where it is reset decides where the screen is destroyed.
            handlerAB->notifyEvent(ChatConversationHandler::kEventMessageAdded, ChatMessage{});
            platform::ui::Application::current().mainWindow()->setRootViewController(
                platform::ui::ViewController::create<platform::ui::ViewController>());
        });
        robot.drain();
        const std::weak_ptr<ChatMessagesVC> gone = screen;
        if (inAnotherDevicesWork) {
            onMain(b, [&] { screen.reset(); });
        } else {
            screen.reset();
        }
        // Proves that the reset above really was the last release; with another owner left,
        // neither run would test destruction. Advancing past the throttle period then gives a
        // timer left armed the chance to fire on a screen that is gone.
        ASSERT_TRUE(gone.expired());
        robot.advance(ChatMessagesVC::kRenderThrottleMs);
    }
}

}  // namespace
}  // namespace tandivo::chat::test
