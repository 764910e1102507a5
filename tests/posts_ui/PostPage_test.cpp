// B's page of a post: the whole post and its attachments from the feed, the opened mark the feed then
// shows, the favourite toggle and its refusal, the discussion (followed for a while, already followed, or
// missing), the author's edit button, the viewers by file type, files that cannot be had, and the long,
// empty and unknown posts.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/MyImageViewController.h"
#include "messaging_ui/MyPdfReaderViewController.h"
#include "messaging_ui/MyVideoViewController.h"
#include "platform/cloud/storage/server.h"
#include "platform/ui/label.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"
#include "posts_ui/MyPostPreviewTextTableViewCell.h"
#include "tests/posts_ui/post_page_fixture.h"
#include "tests/support/json.h"
#include "tests/support/movie_maker.h"
#include "tests/support/pdf_maker.h"
#include "tests/support/ui/frame_text.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo::test {
namespace {

using platform::bytesOf;
using platform::ui::NavigationController;
using platform::ui::ViewController;
using Buttons = std::vector<std::string>;

// Publishes posts with attachments and discussions, opens them on B's phone and checks the page
// through its rows, buttons, alerts and presented viewers. A test usually publishes first, then
// opens the page from the feed or pushes it by id, then taps; what the tap did is read from the
// page, from the cloud and from B's own tables. Views are touched inside onMain, while the robot
// and the World are run between steps so that requests can finish. Some tests call a handler
// directly and hold back that run, to look at the page while an answer is still pending.
platform::Bytes pdfFile() { return bytesOf(makePdf({"0 0 1 rg 20 240 160 30 re f"})); }

TEST_F(PostPageTest, OpensFromTheFeedWholeWithItsAttachmentsAndTheFeedThenShowsItOpened) {
    // The closing words come after 250 letters, so a message cut short anywhere would fail the
    // comparison below.
    const std::string message = std::string(250, 'm') + " the end";
    const MyTD_Post post = publishAsAWithDiscussion(
        "Slides of the week", message, {{"IMAGE", png(120, 80)}, {"PDF", pdfFile()}, {"VIDEO", bytesOf(makeMovie(640, 360))}});
    const std::string postId = post.details.postId;
    showFeedOnB();
    // The label marks a post not opened yet; the same row is checked again after the page has been
    // left.
    EXPECT_TRUE(row(0, 0).shows("newsLabel"));
    openFromFeed(postId);

    // The first section holds the author, the title, the message and a last row of fixed height;
    // the second holds one row for each attachment.
    EXPECT_EQ(pageRowCounts(), (std::vector<int>{4, 3}));
    EXPECT_EQ(robot().find<platform::ui::Label>("pageTitle")->text(), platform::localizedString("strlocSection_Post_Title"));
    EXPECT_EQ(pageRow(0, 0).text("profileName"), "Ana Rossi");
    EXPECT_EQ(pageRow(0, 1).text("labelTitle"), "Slides of the week");
    EXPECT_EQ(pageRow(0, 2).text("labelMessage"), message) << "never cut on the page";
    snapshot("post-page.png");
    robot().onMain([&] {
        auto& table = *page()->tableView();
        EXPECT_EQ(table.rectForRow({0, 0}).height(), 60);
        EXPECT_EQ(table.rectForRow({0, 3}).height(), 35);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(table.rectForRow({1, i}).height(), 200);
        EXPECT_EQ(page()->titleForHeader(table, 0), "");
        EXPECT_EQ(page()->titleForHeader(table, 1), platform::localizedString("strlocMedia_Multimedia_Title"));
    });
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto cell = pageRow(1, i).cell<MyPostPreviewMediaTableViewCell>();
        ASSERT_TRUE(cell);
        robot().onMain([&] {
            // Rows follow the order of the post's media elements, so row i must carry the id of
            // element i.
            EXPECT_EQ(cell->media()->mediaId, post.main.medias.elements[static_cast<size_t>(i)].mediaId);
            EXPECT_EQ(cell->downloadInfo()->text(), " " + cell->media()->file_size + "  ");
            // The caption's text starts 8 points in from the dark band across the picture's foot.
            ASSERT_FALSE(cell->media()->caption.empty());
            EXPECT_FALSE(cell->captionBand()->hidden());
            // The picture is 200 points high and the band 24, so the band starts at 176. The
            // caption keeps 8 points free on both sides: 375 - 16 = 359.
            EXPECT_EQ(frameText(cell->captionBand()->frame()), "0 176 375 24");
            EXPECT_EQ(frameText(cell->caption()->frame()), "8 0 359 24");
        });
        EXPECT_TRUE(pageRow(1, i).shows("downloadIcon")) << "not downloaded on this phone yet";
        EXPECT_TRUE(pageRow(1, i).shows("buttonOpenMedia"));
        EXPECT_FALSE(pageRow(1, i).shows("playIcon"));
    }
    // B did not write this post, so the favourite button stands alone, without the edit button.
    EXPECT_EQ(shownButtons(), Buttons{"favoriteNotButton"});

    ASSERT_TRUE(robot().tap("backButton"));
    EXPECT_TRUE(robot().exists("addNewsButton")) << "the feed's own bar is back";
    // Opening the page stored the opened mark, and the feed shows it as soon as it is back, with
    // no pull.
    EXPECT_FALSE(row(0, 0).shows("newsLabel"));
    EXPECT_TRUE(row(0, 4).shows("iconVisualizationYes"));
    EXPECT_FALSE(row(0, 4).shows("iconVisualizationNo"));
}

TEST_F(PostPageTest, TheFavouriteButtonsSwapAndFollowTheDiscussionUntilUndone) {
    const MyTD_Post post = publishAsAWithDiscussion("Journal club", "Bring the paper.");
    const std::string postId = post.details.postId;
    const std::string discussion = post.details.conversationId;
    openFromFeed(postId);
    EXPECT_EQ(shownButtons(), Buttons{"favoriteNotButton"});

    ASSERT_TRUE(robot().tap("favoriteNotButton"));
    EXPECT_EQ(shownButtons(), Buttons{"favoriteButton"});
    EXPECT_EQ(cloud("users/" + bob + "/private/posts/" + postId + "/status"), "FAVORITE");
    EXPECT_EQ(shownAlert(), "");
    snapshot("post-page-favourite.png");

    // Ana writes only after B's favourite. The message landing in B's own table proves that the
    // favourite made B's phone follow the discussion.
    use("A");
    Answered<MyTD_Message> sent;
    MyTandivo::dataManager().messagesManager()->sendMessageText("see you there", discussion, sent.completion());
    world_.drain();
    ASSERT_TRUE(sent.value);
    use("B");
    EXPECT_TRUE(MyTandivo::dbManager().messagesDBManager()->getMessageById(sent.value->details.messageId));

    ASSERT_TRUE(robot().tap("favoriteButton"));
    EXPECT_EQ(shownButtons(), Buttons{"favoriteNotButton"});
    // Undoing keeps the record and sets its status to "NONE" instead of deleting it. The
    // discussion's private row likewise stays, as "LEFT".
    EXPECT_EQ(cloud("users/" + bob + "/private/posts/" + postId + "/status"), "NONE");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "LEFT");
}

TEST_F(PostPageTest, AFavouriteChangeTheCloudRefusesIsToldAndTheButtonsShowWhatIsStored) {
    const std::string postId = publishAsAWithDiscussion("Offline", "text").details.postId;
    openFromFeed(postId);
    // The connection goes only after the page has opened, so the favourite change is the request
    // that fails.
    setOnline(false);
    ASSERT_TRUE(robot().tap("favoriteNotButton"));
    EXPECT_EQ(shownAlert(), connectionAlert());
    // The expected button is worked out from what B's phone has stored after the refusal. The test
    // thus demands that page and store agree, not that the change was undone.
    const Buttons stored{posts().isFavorite(postId) ? "favoriteButton" : "favoriteNotButton"};
    EXPECT_EQ(shownButtons(), stored);
    snapshot("post-page-favourite-offline.png");
    closeApplicationAlert(robot());
}

TEST_F(PostPageTest, TheDiscussionOpensFollowedForAWhileOnlyWhenNotFollowedAlready) {
    const MyTD_Post post = publishAsAWithDiscussion("Case 12", "Opinions?");
    const std::string discussion = post.details.conversationId;
    // The message is sent before B follows the discussion, so the chat can show it only by
    // fetching what is already there.
    use("A");
    Answered<MyTD_Message> sent;
    MyTandivo::dataManager().messagesManager()->sendMessageText("first opinion", discussion, sent.completion());
    world_.drain();
    use("B");

    openFromFeed(post.details.postId);
    ASSERT_TRUE(robot().tap("openConversationButton"));
    robot().onMain([&] {
        auto chat = std::dynamic_pointer_cast<MyConversationChatViewController>(navigation->topViewController());
        ASSERT_TRUE(chat);
        EXPECT_EQ(chat->conversationId(), discussion);
        EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    });
    // The chat is open and receives messages, yet the private row says "LEFT": a temporary follow
    // does not make B a lasting member.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "LEFT") << "followed for a while";
    EXPECT_TRUE(robot().existsText("first opinion"));
    robot().advance(1000);

    // A favourite's discussion is followed already: no temporary follow turns its row back to "LEFT".
    ASSERT_TRUE(robot().tap("backButton"));
    ASSERT_TRUE(page());
    // Marking the post as favourite turns the same row to "OPEN". If opening the chat started a
    // temporary follow again, the row would fall back to "LEFT" and the last check would catch it.
    ASSERT_TRUE(robot().tap("favoriteNotButton"));
    ASSERT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "OPEN");
    ASSERT_TRUE(robot().tap("openConversationButton"));
    robot().onMain([&] { EXPECT_TRUE(std::dynamic_pointer_cast<MyConversationChatViewController>(navigation->topViewController())); });
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "OPEN");
}

TEST_F(PostPageTest, APostWithoutDiscussionShowsTheAlertAndOpensNothing) {
    // Written past the editor, with no discussion.
    const std::string postId = publishAsA(draftOfA(kBoardSection, "Imported", "from elsewhere"));
    openFromFeed(postId);
    ASSERT_TRUE(robot().tap("openConversationButton"));
    EXPECT_EQ(shownAlert(), connectionAlert());
    closeApplicationAlert(robot());
    // The page is still the one on top of the stack, so no chat was opened behind the alert.
    EXPECT_TRUE(page()) << "nothing pushed";
    EXPECT_FALSE(logged().getUserLoggedPrivateConversation(""));
}

TEST_F(PostPageTest, TheAuthorGetsTheEditButtonAndSeesTheSavedTitleOnReturn) {
    const MyTD_Post post = publishOn("B", kMembersSection, "My draft title", "text");
    const std::string postId = post.details.postId;
    pushPage(postId);
    // B is the author here, so the edit button takes the place of the favourite buttons.
    EXPECT_EQ(shownButtons(), Buttons{"modifyButton"});
    ASSERT_TRUE(robot().tap("modifyButton"));
    robot().onMain([&] {
        auto editor = std::dynamic_pointer_cast<MyPostModifierViewController>(navigation->topViewController());
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->postToModify());
        EXPECT_EQ(editor->postToModify()->details.postId, postId);
        EXPECT_TRUE(editor->hidesBottomBarWhenPushed());
    });

    // The editor saves a new title, then goes back.
    const MyTD_Post stored = *postTable().getPostById(postId);
    PostAnswer saved;
    // The change goes through the posts manager while the editor is on screen, so the editor's own
    // fields play no part. The message is passed on unchanged and only the title differs.
    posts().modifyPost(stored, "My final title", stored.main.message, {}, saved.completion());
    world_.drain();
    ASSERT_FALSE(saved.error) << saved.error->text();
    // Going back shows the page again, and it must take the title from the stored post instead of
    // the copy it opened with.
    robot().onMain([&] { navigation->pop(false); });
    robot().drain();
    EXPECT_EQ(pageRow(0, 1).text("labelTitle"), "My final title");
    EXPECT_EQ(shownButtons(), Buttons{"modifyButton"});
}

TEST_F(PostPageTest, EachAttachmentOpensTheViewerOfItsTypeAndThenShowsDownloaded) {
    const MyTD_Post post = publishAsAWithDiscussion(
        "Every kind", "text",
        {{"IMAGE", png(120, 80)}, {"PDF", pdfFile()}, {"VIDEO", bytesOf(makeMovie(640, 360))},
         {"AUDIO", bytesOf("voice")}, {"PPT", bytesOf("slides")}});
    pushPage(post.details.postId);
    // What opening each type should lead to: the check on the presented controller, and whether
    // the file ends up on the phone.
    struct Case {
        const char* type;
        std::function<bool(const std::shared_ptr<ViewController>&)> opened;
        bool downloads;
    };
    const Case cases[] = {
        {"IMAGE",
         [](const auto& shown) {
             // The image viewer is presented inside a navigation controller of its own, so the
             // check looks at its top page; the PDF and video viewers are presented directly.
             auto stack = std::dynamic_pointer_cast<NavigationController>(shown);
             return stack && std::dynamic_pointer_cast<MyImageViewController>(stack->topViewController());
         },
         true},
        {"PDF", [](const auto& shown) { return std::dynamic_pointer_cast<MyPdfReaderViewController>(shown) != nullptr; }, true},
        {"VIDEO", [](const auto& shown) { return std::dynamic_pointer_cast<MyVideoViewController>(shown) != nullptr; }, true},
        {"AUDIO", [](const auto& shown) { return shown == nullptr; }, false},
        {"PPT", [](const auto& shown) { return shown == nullptr; }, true},
    };
    int rowIndex = 0;
    // The cases must stand in the order of the attachments published above, because the row is
    // counted from the position in this list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int at = rowIndex++;
        ASSERT_TRUE(pageRow(1, at).tap("buttonOpenMedia"));
        const auto shown = presented();
        EXPECT_TRUE(c.opened(shown));
        if (c.type == std::string("IMAGE")) snapshot("post-page-image-viewer.png");
        // A viewer left open would cover the page and keep the next row from being tapped.
        if (shown) dismissPresented();
        robot().advance(1000);
        EXPECT_FALSE(overlayVisible());
        // The icon means the file is not on the phone, so it must be the opposite of downloads.
        // PPT has no viewer but is fetched, so its icon goes; AUDIO is neither opened nor fetched,
        // so its icon stays.
        EXPECT_NE(pageRow(1, at).shows("downloadIcon"), c.downloads);
    }
}

TEST_F(PostPageTest, WhileAFileLoadsTheOverlayTakesEveryTouchAndAFileGoneFromStorageOpensNothing) {
    auto& storage = world_.world().shared<platform::cloud::StorageServer>();
    std::vector<std::string> stored;
    // Notes the storage path of each attachment as it is uploaded. The filter on "/media/" keeps
    // the two files and passes over other uploads, so that stored[1] is the PDF, the second
    // attachment.
    auto watch = storage.observeFiles("", [&](const platform::cloud::StorageChange& change) {
        if (change.metadata.path.find("/media/") != std::string::npos) stored.push_back(change.metadata.path);
    });
    ASSERT_TRUE(watch.ok());
    const MyTD_Post post = publishAsAWithDiscussion("Gone", "text", {{"IMAGE", png(40, 40)}, {"PDF", pdfFile()}});
    ASSERT_EQ(stored.size(), 2u);
    pushPage(post.details.postId);
    auto first = pageRow(1, 0).cell<MyPostPreviewMediaTableViewCell>();
    ASSERT_TRUE(first);
    // The handler is called directly, without running the World, so the file is still loading when
    // the overlay is checked. Draining first would let the viewer open and the overlay go.
    robot().onMain([&] { first->onClick_media(); });
    EXPECT_TRUE(overlayVisible());
    // tapProblem answers why a button cannot be tapped, so a text that is not empty means the
    // overlay is in the way.
    EXPECT_NE(robot().tapProblem("openConversationButton"), "") << "covered while the file loads";
    robot().drain();
    EXPECT_TRUE(presented());
    dismissPresented();
    robot().advance(1000);

    // The second file removed from storage: the overlay goes, nothing opens.
    ASSERT_FALSE(storage.deleteFile(stored[1]));
    ASSERT_TRUE(pageRow(1, 1).tap("buttonOpenMedia"));
    robot().advance(1000);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(overlayVisible());
    // A failed download must not mark the file as present, so the icon stays and the row can be
    // tried again.
    EXPECT_TRUE(pageRow(1, 1).shows("downloadIcon"));
}

TEST_F(PostPageTest, AnAnswerAfterThePageIsGoneDoesNothing) {
    const MyTD_Post post = publishAsAWithDiscussion("Leave early", "text", {{"IMAGE", png(40, 40)}});
    pushPage(post.details.postId);
    auto cell = pageRow(1, 0).cell<MyPostPreviewMediaTableViewCell>();
    ASSERT_TRUE(cell);
    // All three run in one turn of the main thread: the download and the favourite request are
    // under way when the page is popped, and both answers come after it has gone.
    robot().onMain([&] {
        cell->onClick_media();
        page()->onClick_notFavorite();
        page()->onClick_back();
    });
    // Gives up the test's own hold on the cell. Otherwise the cell would outlive its page, and the
    // answers would not meet the situation being tested.
    cell.reset();
    robot().drain();
    robot().advance(1000);
    EXPECT_FALSE(presented());
    EXPECT_EQ(shownAlert(), "");
    // The late answers neither presented a viewer nor pushed anything over the feed.
    robot().onMain([&] { EXPECT_EQ(navigation->topViewController(), feed); });
}

TEST_F(PostPageTest, AnEmptyTitleShowsTheMessageOnceAndNoAttachmentsLeaveTheSecondSectionBare) {
    const std::string postId = publishAsAWithDiscussion("", "Only the message, once.").details.postId;
    pushPage(postId);
    // Without a title the message moves up into row 1 and the section has three rows instead of
    // four. The attachments' section stays, with no rows.
    EXPECT_EQ(pageRowCounts(), (std::vector<int>{3, 0}));
    EXPECT_EQ(pageRow(0, 1).text("labelMessage"), "Only the message, once.");
    EXPECT_FALSE(pageRow(0, 2).cell<MyPostPreviewTextTableViewCell>()) << "the message shows once";
    // With no attachments the second header is blank, where a post that has some shows the
    // multimedia title.
    robot().onMain([&] { EXPECT_EQ(page()->titleForHeader(*page()->tableView(), 1), ""); });
    snapshot("post-page-empty-title.png");
}

TEST_F(PostPageTest, AnIdNeitherStoredNorInTheCloudGivesAnEmptyPageWithNoButtons) {
    pushPage("no-such-post");
    EXPECT_EQ(pageRowCounts(), (std::vector<int>{0, 0}));
    EXPECT_EQ(shownButtons(), Buttons{});
    robot().onMain([&] { EXPECT_FALSE(page()->post()); });
    // The discussion button is there even without a post, and answers with the same alert as a
    // post that has no discussion.
    ASSERT_TRUE(robot().tap("openConversationButton"));
    EXPECT_EQ(shownAlert(), connectionAlert());
}

TEST_F(PostPageTest, ALongMessageShowsWholeAndTwentyAttachmentsScrollOnFewCells) {
    // Each round adds 5 characters, so 2000 rounds reach 10000 exactly, ending in a space that the
    // label must keep too.
    std::string message;
    while (message.size() < 10000) message += "word ";
    message.resize(10000);
    MyTD_Post draft = draftOfA(kBoardSection, "Long", message);
    for (int i = 1; i <= 20; ++i) attach(draft, "doc" + std::to_string(i), i);
    const std::string postId = publishAsA(draft);
    pushPage(postId);
    EXPECT_EQ(pageRowCounts(), (std::vector<int>{4, 20}));
    EXPECT_EQ(pageRow(0, 2).text("labelMessage"), message);
    // The row grows with its text, so that the whole message can be read by scrolling the page.
    robot().onMain([&] { EXPECT_GT(page()->tableView()->rectForRow({0, 2}).height(), 2000); });
    ASSERT_TRUE(robot().scrollToEdge("postTable", UiRobot::ScrollEdge::End));
    EXPECT_TRUE(pageRow(1, 19).shows("buttonOpenMedia"));
    // The page has 4 + 20 = 24 rows and has been scrolled to its end. Fewer than 12 cells made
    // means that rows leaving the screen hand their cells on.
    robot().onMain([&] { EXPECT_LT(page()->tableView()->cellsMade(), 12) << "cells are reused"; });
}

}  // namespace
}  // namespace tandivo::test
