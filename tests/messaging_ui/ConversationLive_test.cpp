// Two members chatting live on the conversation screen: the sent row and its ticks, the incoming cell, the
// receipts and the events the screen follows.
#include <algorithm>

#include <gtest/gtest.h>

#include "messaging_ui/MyMessage_Text_In_NoSender_TableViewCell.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Posts_Manager.h"
#include "messaging_ui/MyMessage_Text_Out_TableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"
#include "platform/ui/alert_controller.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

// Follows messages between two phones, A (ana) and B (bob), through one simulated cloud: from the
// sending screen to the other phone's store and screen, and back as a receipt. use() chooses the
// phone that the store and manager helpers work on, so the order of use(), the action and settle()
// decides which side is examined; posts() looks its manager up on each call and follows that
// choice. The later tests, on PublicGroupBackTest, check whether leaving a public group's screen
// also ends the following of the group.
MyTD_Posts_Manager& posts() { return *MyTandivo::dataManager().postsManager(); }

TEST_F(OneToOneChatTest, AHelloReachesBWithOneTickThenTwoOnceBOpens) {
    auto screenA = open("A", "c1");
    typeAndSend("A", "hello");

    EXPECT_EQ(robot("A").find<platform::ui::GrowingTextView>("inputField")->text(), "");
    ASSERT_EQ(shownTexts(screenA), std::vector<std::string>{"hello"});
    auto sent = visibleCell<MyMessage_Text_Out_TableViewCell>("A", screenA, "hello");
    ASSERT_TRUE(sent);
    EXPECT_EQ(marks(*sent), "one tick");
    stack("A").snapshot("conversation_sender_one_tick.png");

    use("B");
    // The id comes from A's screen, but the status is read with B current. RECEIVED before B opens
    // the conversation shows that the READ found below comes from the opening and not from the
    // delivery.
    ASSERT_EQ(storedStatus(screenA->getAllMessagesShown().front().details.messageId), "RECEIVED");
    auto screenB = open("B", "c1");
    ASSERT_EQ(shownTexts(screenB), std::vector<std::string>{"hello"});
    auto received = visibleCell<MyMessage_Text_In_NoSender_TableViewCell>("B", screenB, "hello");
    ASSERT_TRUE(received);
    // A one-to-one conversation has a single possible sender, so its incoming cell has no sender
    // view.
    EXPECT_EQ(received->sender(), nullptr);
    EXPECT_EQ(received->textView()->text(), "hello");
    stack("B").snapshot("conversation_receiver.png");
    EXPECT_EQ(storedStatus(screenB->getAllMessagesShown().front().details.messageId), "READ");

    // B's read receipt reaches A through the cloud, so A has to be current and settled before its
    // ticks are looked at again.
    use("A");
    settle();
    EXPECT_EQ(marks(*visibleCell<MyMessage_Text_Out_TableViewCell>("A", screenA, "hello")), "two ticks");
    stack("A").snapshot("conversation_sender_two_ticks.png");
}

// Compares the table's reload count from before the receipt with the one after it: an equal count
// together with two ticks means the cell was updated in place.
TEST_F(OneToOneChatTest, AReceiptRefreshesOnlyItsCellWithoutReloadingTheTable) {
    auto screenA = open("A", "c1");
    typeAndSend("A", "first");
    int reloads = 0;
    // Taken after the send, so that reloads caused by listing the new message are not counted
    // against the receipt.
    robot("A").onMain([&] { reloads = screenA->tableView()->reloadCount(); });

    open("B", "c1");
    use("A");
    settle();
    int after = 0;
    robot("A").onMain([&] { after = screenA->tableView()->reloadCount(); });
    EXPECT_EQ(after, reloads);
    EXPECT_EQ(marks(*visibleCell("A", screenA, "first")), "two ticks");
}

TEST_F(OneToOneChatTest, MessagesOfAnotherConversationChangeNothing) {
    auto screenA = open("A", "c1");
    // The second conversation has the same two members and type, so only its id tells its messages
    // from those of the open screen.
    share("c2", "1_V_1", {{"A", ana_}, {"B", bob_}});
    use("B");
    send(newMessage("c2", "1_V_1", "elsewhere", {ana_}));
    settle();
    EXPECT_TRUE(shownTexts(screenA).empty());
}

TEST_F(OneToOneChatTest, MessagesArrivingWhileAFetchRunsAllShowOnceInOrder) {
    auto screenA = open("A", "c1");
    use("B");
    // Each send's echo raises an event on A's phone; they land within one fetch and its end.
    for (const char* text : {"one", "two", "three"}) {
        // Calls the cloud directly, without settling between the sends, so that the events pile
        // up. The clock moves between the messages, which gives them different creation times and
        // makes the expected order certain.
        world_.advance(5);
        messagesCloud().sendMessage(newMessage("c1", "1_V_1", text, {ana_}), {});
    }
    world_.drain();
    settle();
    EXPECT_EQ(shownTexts(screenA), (std::vector<std::string>{"one", "two", "three"}));
}

// Both of bob's messages are stamped in one server millisecond (the clock does not move between them); the
// second comes while the screen still settles the first.
TEST_F(OneToOneChatTest, TwoMessagesOfOneMillisecondBothShow) {
    auto screenA = open("A", "c1");
    use("B");
    const std::string first = send(newMessage("c1", "1_V_1", "first", {ana_}));
    const std::string second = send(newMessage("c1", "1_V_1", "second", {ana_}));
    // The premise of the test: with different creation times it would pass without ever meeting
    // the tie.
    ASSERT_EQ(cloud("conversations/c1/messages/" + first + "/details/timestamp_creation"),
              cloud("conversations/c1/messages/" + second + "/details/timestamp_creation"));
    settle();
    // Equal creation times settle no order between the two, so the texts are sorted, and the
    // comparison checks only that each is shown exactly once.
    std::vector<std::string> shown = shownTexts(screenA);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));
}

TEST_F(OneToOneChatTest, WhatArrivedWhileCoveredShowsOnReturnWithItsReceipts) {
    auto screenA = open("A", "c1");
    typeAndSend("A", "are you there");
    use("A");
    // An empty screen on top covers the conversation while it stays in the navigation stack, so
    // the same screen object returns after the pop.
    stack("A").push([] { return platform::ui::ViewController::create<platform::ui::ViewController>(); });

    use("B");
    send(newMessage("c1", "1_V_1", "yes", {ana_}));
    open("B", "c1");
    use("A");
    settle();
    // Still the old list, although the reply has been sent and B has read the first message: the
    // covered screen catches up only when it shows again.
    ASSERT_EQ(shownTexts(screenA), std::vector<std::string>{"are you there"});

    robot("A").onMain([&] { stack("A").navigation->pop(false); });
    settle();
    EXPECT_EQ(shownTexts(screenA), (std::vector<std::string>{"are you there", "yes"}));
    // The receipt also came while the screen was covered, so the return has to refresh rows
    // already listed as well as add the new one.
    EXPECT_EQ(marks(*visibleCell("A", screenA, "are you there")), "two ticks");
}

// Ana visits bob's public groups: "visited" only from its post (followed for the visit), "club" as a member.
class PublicGroupBackTest : public OneToOneChatTest {
protected:
    // The member list of "visited" names bob alone and only his phone stores it at first; ana's
    // phone gets it through joinTempPublicConversation. "club" is shared with both as members.
    // This difference is what the back button is tested on.
    void SetUp() override {
        OneToOneChatTest::SetUp();
        shareConversation("visited", "PUBLIC_GROUP", {{bob_, "ACTIVE"}});
        use("B");
        storeSharedConversation("visited", "PUBLIC_GROUP", {{bob_, "ACTIVE"}});
        messages().synchMessagesForConversation("visited");
        share("club", "PUBLIC_GROUP", {{"A", ana_}, {"B", bob_}});
        use("A");
        Written followed;
        // The completion fills followed only once the world is drained, so its error is read after
        // that.
        MyTandivo::dataManager().conversationsManager()->joinTempPublicConversation("visited", followed.completion());
        world_.drain();
        ASSERT_FALSE(followed.error);
    }

    // Bob writes text into the group; answers whether ana's phone stored it.
    bool reachesAna(const std::string& conversationId, const std::string& text) {
        // Sends as bob, then searches the whole stored conversation on ana's phone, not a screen,
        // so it also works after the screen has closed. It leaves A current, which the callers
        // rely on.
        use("B");
        send(newMessage(conversationId, "PUBLIC_GROUP", text));
        use("A");
        for (const MyTD_Message& message : messageTable().getMessagesForConversation(conversationId, MyTD_MessagesPageLimit::all())) {
            if (message.details.text == text) return true;
        }
        return false;
    }

    // "visited" becomes the discussion of bob's post "p1", in the cloud and on both phones.
    void makeVisitedAPostsDiscussion() {
        // Bob remains the only listed member, so ana is still a visitor after the info is
        // rewritten with a postId.
        const std::map<std::string, std::string> statuses{{bob_, "ACTIVE"}};
        nlohmann::json info = infoNode("visited", "PUBLIC_GROUP", statuses);
        info["details"]["postId"] = "p1";
        setCloud("conversations/visited/info", info);
        MyTD_Post post;
        post.details.postId = "p1";
        post.details.sectionId = "news";
        post.details.creatorId = bob_;
        post.details.post_type = "TYPE_NORMAL";
        post.details.conversationId = "visited";
        setCloud("posts/p1/details", {{"postId", "p1"}, {"sectionId", "news"}, {"creatorId", bob_},
                                      {"post_type", "TYPE_NORMAL"}, {"conversationId", "visited"}});
        // Each phone has its own tables, so the conversation and the post are written once for
        // each.
        for (const char* phoneName : {"A", "B"}) {
            use(phoneName);
            conversationTable().insertUpdateConversation("visited", info);
            MyTandivo::dbManager().postsDBManager()->insertUpdatePost(post);
        }
        use("A");
    }
};

// The visited group ends as LEFT and later messages no longer reach ana's store, while the same
// back button on "club" closes the screen and messages keep coming.
TEST_F(PublicGroupBackTest, BackFromAVisitedGroupEndsTheVisitAndFromAFollowedOneJustCloses) {
    ASSERT_TRUE(reachesAna("visited", "welcome"));
    auto visited = open("A", "visited");
    EXPECT_EQ(shownTexts(visited), std::vector<std::string>{"welcome"});
    robot("A").onMain([&] { visited->onClick_back(); });
    settle();
    EXPECT_EQ(stack("A").top(), stack("A").root);
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("visited")->status, "LEFT");
    EXPECT_FALSE(reachesAna("visited", "after the visit"));

    auto club = open("A", "club");
    robot("A").onMain([&] { club->onClick_back(); });
    settle();
    EXPECT_EQ(stack("A").top(), stack("A").root);
    EXPECT_TRUE(reachesAna("club", "still followed"));
}

// The same visit and the same back button as in the test before, but here a message written first
// makes "p1" a favourite, and the status stays OPEN where it was LEFT.
TEST_F(PublicGroupBackTest, WritingInAPostsDiscussionMakesThePostAFavouriteSoBackKeepsFollowingIt) {
    makeVisitedAPostsDiscussion();
    auto visited = open("A", "visited");
    typeAndSend("A", "count me in");
    EXPECT_TRUE(posts().isFavorite("p1"));
    robot("A").onMain([&] { visited->onClick_back(); });
    settle();
    EXPECT_EQ(stack("A").top(), stack("A").root);
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("visited")->status, "OPEN");
    EXPECT_TRUE(reachesAna("visited", "glad you joined"));

    // The post's author writing in its discussion makes no favourite of it.
    auto own = open("B", "visited");
    typeAndSend("B", "welcome all");
    EXPECT_FALSE(posts().isFavorite("p1"));
    // Bob is the creatorId of "p1"; the cloud must hold no private record of the post for him
    // either, beyond what the manager answers.
    EXPECT_TRUE(cloud("users/" + bob_ + "/private/posts/p1").is_null());
}

TEST_F(PublicGroupBackTest, APictureSentInAPostsDiscussionMakesThePostAFavouriteToo) {
    makeVisitedAPostsDiscussion();
    auto visited = open("A", "visited");
    // Goes from the attach button through picking and cropping to the confirmation. Used unchanged
    // twice, so that only the connection differs between the refused send and the accepted one.
    const auto attachPicture = [&] {
        ASSERT_TRUE(robot("A").tap("attachButton"));
        ASSERT_TRUE(robot("A").tapAlertButton(platform::localizedString("strlocChat_Input_Image")));
        ASSERT_TRUE(robot("A").pickImage(platform::media::Image(300, 200, platform::media::Rgba{0x20, 0x60, 0xA0, 0xFF})));
        ASSERT_TRUE(robot("A").crop());
        ASSERT_TRUE(robot("A").tap("confirmButton"));
        settle();
    };
    // A refused send marks nothing.
    setOnline(false);
    attachPicture();
    ASSERT_TRUE(robot("A").alert());
    // Closes the alert by the title of its first action, so the test does not depend on the
    // wording and the screen can be tapped again for the second try.
    ASSERT_TRUE(robot("A").tapAlertButton(robot("A").alert()->actions().front().title));
    EXPECT_FALSE(posts().isFavorite("p1"));

    setOnline(true);
    settle();
    attachPicture();
    EXPECT_EQ(robot("A").alert(), nullptr);
    EXPECT_TRUE(posts().isFavorite("p1"));
    robot("A").onMain([&] { visited->onClick_back(); });
    settle();
    // OPEN after going back shows that the picture alone, with no text written, was enough to keep
    // the group followed.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation("visited")->status, "OPEN");
}

}  // namespace
}  // namespace tandivo::test
