// The lists of posts the sections page and the sponsor page open: own posts, favourites and the
// administrators' news, each rebuilt from the local store at each showing and pull.
#include <gtest/gtest.h>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_DBManager.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Section.h"
#include "conversations/MyTD_UnreadMessageCounter.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "tests/posts_ui/sections_fixture.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

// Runs B's post lists against a World that A shares. Posts reach B either through publishing, by A
// or B, or by rows written straight into B's local table when a test needs exact ids, times or
// statuses. A list is then opened by tapping a fixed row of the sections page or by pushing
// MyPostSectionViewController, and its ids are compared in the order shown, newest first. The
// MyTandivo managers answer for the phone in use, so use("B") has to come before B's tables are
// read or written. Changes made while a list is open are checked after a pull or a return to it.
class PostListTest : public SectionsPageTest {
protected:
    // B's own post in section s1, created a World second after the last one. A discussion is named in B's
    // copy only: the rules let a writer name just a discussion made for the post.
    std::string publishAsB(const std::string& title, const std::string& conversationId = "") {
        use("B");
        // Keeps two of B's posts from sharing a creation time, which would leave the expected
        // newest-first order undecided.
        world_.advance(kSecondMs);
        MyTD_Post post = draft("s1", title);
        EXPECT_FALSE(publish(post).error);
        world_.drain();
        // The stored row is read back and only its conversationId replaced, so the other details
        // stay as the publication left them. The post must already be in B's table, since the
        // result is dereferenced at once.
        if (!conversationId.empty()) {
            MyTD_Post stored = *MyTandivo::dbManager().postsDBManager()->getPostById(post.details.postId);
            stored.details.conversationId = conversationId;
            MyTandivo::dbManager().postsDBManager()->insertUpdatePostDetails(stored.details);
        }
        return post.details.postId;
    }
    // The toggle is started on the main thread with no completion, and the drain lets it finish. A
    // refusal would therefore not show here, only in the list a test opens afterwards.
    void favourite(const std::string& postId, bool on) {
        use("B");
        auto& logged = *MyTandivo::dataManager().userLoggedManager();
        robot().onMain([&] {
            if (on) logged.setFavoriteToPost(postId, nullptr);
            else logged.setUnfavoriteToPost(postId, nullptr);
        });
        robot().drain();
    }
    // Each fixed row is row 0 of its own table section: section 0 opens B's own posts, section 1
    // the favourites. A failed assertion here ends only this helper, not the calling test.
    void openFixedRow(int section) {
        showSectionsOnB();
        ASSERT_TRUE(robot().tapRow(page()->tableView(), {section, 0}));
        ASSERT_TRUE(list());
    }
};

TEST_F(PostListTest, MyPostsListsOnlyBsOwnEvenInBsSections) {
    worldSection("s1", "b", 1, "Mine");
    const std::string first = publishAsB("first");
    // Ana's post lies between B's two in the same section, so a list chosen by section instead of
    // by creator would show three ids.
    publishAsA(draftOfA("s1", "by Ana in B's section", "text"));
    const std::string second = publishAsB("second");
    openFixedRow(0);
    EXPECT_EQ(listedIds(), (Ids{second, first}));
    robot().onMain([&] { EXPECT_EQ(list()->pageTitle(), "I miei post"); });
    EXPECT_TRUE(robot().exists("addPostButton"));
}

TEST_F(PostListTest, AMessageInTheDiscussionOfBsPostCountsAtTheNextShowing) {
    worldSection("s1", "b", 1, "Mine");
    publishAsB("discussed", "discussion1");
    showSectionsOnB();
    RowFinder myPosts(robot(), page()->tableView(), {0, 0});
    EXPECT_FALSE(myPosts.shows("unreadLabel"));
    // The count reaches the row through one shared id: B's post names "discussion1", the private
    // row marks it open and the counter holds 12 unread for it.
    MyTD_User_Private_Conversation row;
    row.conversationId = "discussion1";
    row.conversation_type = "PUBLIC_GROUP";
    row.status = "OPEN";
    MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivateConversation(bob, row);
    MyTandivo::dataManager().unreadMessageManager()->addConversationCounter({"discussion1", "PUBLIC_GROUP", 12, 0});
    // Opening the list and going back makes the sections page show again, which is when the label
    // is expected to take the new count.
    ASSERT_TRUE(robot().tapRow(page()->tableView(), {0, 0}));
    ASSERT_TRUE(robot().tapBack());
    EXPECT_EQ(RowFinder(robot(), page()->tableView(), {0, 0}).text("unreadLabel"), "12");
}

TEST_F(PostListTest, FavouritesListExactlyBsFavouritesAndDropOneRemovedOnItsPage) {
    worldSection("s1", "b", 1, "Mine");
    const std::string kept = publishAsA(draftOfA(kBoardSection, "kept", "text"));
    const std::string removed = publishAsA(draftOfA(kBoardSection, "removed", "text"));
    publishAsA(draftOfA(kBoardSection, "never", "text"));
    showSectionsOnB();
    favourite(kept, true);
    favourite(removed, true);
    ASSERT_TRUE(robot().tapRow(page()->tableView(), {1, 0}));
    // The later post comes first. Both were also marked favourite in the order they were
    // published, so this does not tell which of the two times sorts the list.
    EXPECT_EQ(listedIds(), (Ids{removed, kept}));
    ASSERT_TRUE(robot().tapRow(list()->tableView(), {0, 0}));
    // Done while the removed post's own page covers the list, so the list can only drop it when it
    // shows again.
    favourite(removed, false);
    ASSERT_TRUE(robot().tap("backButton"));
    EXPECT_EQ(listedIds(), Ids{kept});
}

TEST_F(PostListTest, AdministratorNewsHasNoAddButtonAndEmptiesWithoutSections) {
    const std::string news = publishAsA(draftOfA(kBoardSection, "From the board", "text"));
    showSectionsOnB();
    robot().onMain([&] { navigation->push(MyPostSectionViewController::initWithAdminPost(), false); });
    robot().drain();
    EXPECT_EQ(listedIds(), Ids{news});
    robot().onMain([&] { EXPECT_EQ(list()->pageTitle(), "Avvisi"); });
    EXPECT_FALSE(robot().exists("addPostButton"));
    // Disabling the only section these posts belong to leaves the news with no section to read
    // from, although the post itself is untouched.
    setCloud(std::string("sections/") + kBoardSection + "/details/availability_status", "DISABLED");
    world_.drain();
    ASSERT_TRUE(robot().pullToRefresh("postsTable"));
    EXPECT_EQ(listedIds(), Ids{});
    robot().onMain([&] {
        // An empty list has no table section at all, not one section with zero rows.
        EXPECT_EQ(list()->tableView()->numberOfSections(), 0);
        EXPECT_FALSE(list()->tableView()->refreshControl()->refreshing()) << "the pull ends";
    });
    snapshot("admin-news-empty.png");
}

// Twenty-five posts of the administrators, "a00" to "a24" a millisecond apart: their news reads twenty at a
// time, the rest as the member reaches the end.
TEST_F(PostListTest, AdministratorNewsListsAPageAtATime) {
    showSectionsOnB();
    use("B");
    for (int n = 0; n < 25; ++n) {
        // Pads to two digits, so 7 gives "a07" and 12 gives "a12".
        const std::string postId = (n < 10 ? "a0" : "a") + std::to_string(n);
        MyTandivo::dbManager().postsDBManager()->insertUpdatePost(
            postId, {{"details", {{"postId", postId}, {"sectionId", kBoardSection}, {"timestamp_creation", 1000 + n}}}});
    }
    robot().onMain([&] { navigation->push(MyPostSectionViewController::initWithAdminPost(), false); });
    robot().drain();
    auto listed = listedIds();
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_EQ(listed.front(), "a24");
    // Creation times run from 1000 to 1024, so the first twenty go from "a24" down to "a05" and
    // five are left for the next page.
    EXPECT_EQ(listed.back(), "a05");
    ASSERT_TRUE(robot().scrollToEdge("postsTable", UiRobot::ScrollEdge::End));
    robot().drain();
    listed = listedIds();
    ASSERT_EQ(listed.size(), 25u);
    EXPECT_EQ(listed.back(), "a00");
}

// A section's posts "p00" to "p44", one a millisecond apart but "p23", "p24" and "p25", made in one; "p10"
// hidden. The list reads twenty rows at a time and the rest of the oldest one's millisecond, the next page as
// the member reaches the end; coming back, it shows what changed among the posts read and what came since.
TEST_F(PostListTest, ASectionListsAPageAtATimeAndAShowingShowsWhatChanged) {
    showSectionsOnB();
    use("B");
    auto& table = *MyTandivo::dbManager().postsDBManager();
    // Inserts a new post or overwrites the one with the same id, which is how p40 and p30 are
    // changed later on.
    const auto store = [&](const std::string& postId, int64_t created, const std::string& title,
                           const std::string& status) {
        table.insertUpdatePost(postId, {{"details",
                                         {{"postId", postId},
                                          {"creatorId", bob},
                                          {"sectionId", "s1"},
                                          {"availability_status", status},
                                          {"timestamp_creation", created}}},
                                        {"main", {{"title", title}}}});
    };
    for (int n = 0; n < 45; ++n) {
        const std::string postId = (n < 10 ? "p0" : "p") + std::to_string(n);
        store(postId, n == 23 || n == 24 ? 1025 : 1000 + n, "post", n == 10 ? "DISABLED" : "AVAILABLE");
    }
    MyTD_Section section;
    section.details.sectionId = "s1";
    section.details.title = "Harbour";
    robot().onMain([&] { navigation->push(MyPostSectionViewController::initWithSection(section), false); });
    robot().drain();
    auto listed = listedIds();
    // p44 to p26 make nineteen rows, and the twentieth falls within the three posts of time 1025.
    // All three are read, giving 22, so that a page never ends inside one millisecond; among
    // equals the ids ascend.
    ASSERT_EQ(listed.size(), 22u);
    EXPECT_EQ(listed.front(), "p44");
    EXPECT_EQ(Ids(listed.end() - 4, listed.end()), (Ids{"p26", "p23", "p24", "p25"}));

    const auto scrollToTheEnd = [&] {
        ASSERT_TRUE(robot().scrollToEdge("postsTable", UiRobot::ScrollEdge::End));
        robot().drain();
    };
    scrollToTheEnd();
    listed = listedIds();
    // The next twenty stored rows are p22 to p03. The hidden p10 uses up one of those places, so
    // nineteen are added to the 22.
    ASSERT_EQ(listed.size(), 41u) << "twenty more, p10 left out";
    // The seam between the pages: p25 closes the first and p22 opens the second, with nothing
    // repeated or skipped.
    EXPECT_EQ(Ids(listed.begin() + 21, listed.begin() + 24), (Ids{"p25", "p22", "p21"}));
    EXPECT_EQ(Ids(listed.end() - 4, listed.end()), (Ids{"p06", "p05", "p04", "p03"}));
    // Only p02, p01 and p00 are left. The extra scroll must add nothing, so the 45 posts less p10
    // make 44.
    scrollToTheEnd();
    scrollToTheEnd();
    listed = listedIds();
    ASSERT_EQ(listed.size(), 44u);
    EXPECT_EQ(Ids(listed.end() - 3, listed.end()), (Ids{"p02", "p01", "p00"}));

    // A bare page covers the list while the table changes, so that the pop counts as a new
    // showing.
    robot().onMain([&] {
        navigation->push(platform::ui::ViewController::create<platform::ui::ViewController>(), false);
    });
    robot().drain();
    store("p45", 2000, "new", "AVAILABLE");
    store("p40", 1040, "post", "DISABLED");
    store("p30", 1030, "edited", "AVAILABLE");
    robot().onMain([&] { navigation->pop(false); });
    robot().drain();
    listed = listedIds();
    ASSERT_EQ(listed.size(), 44u) << "p45 in, p40 out";
    EXPECT_EQ(Ids(listed.begin(), listed.begin() + 6), (Ids{"p45", "p44", "p43", "p42", "p41", "p39"}));
    // The older pages already read stay listed; the showing does not fall back to the first
    // twenty.
    EXPECT_EQ(listed.back(), "p00");
    // p45 to p41 take places 0 to 4, and with p40 gone p39 takes 5, so p30 stands at 14.
    robot().onMain([&] { EXPECT_EQ(list()->toShow().at(14).main.title, "edited"); });
}

// Opened on a section without posts, the list shows the post stored meanwhile at its next showing.
TEST_F(PostListTest, AnEmptySectionListsAPostThatCameAtTheNextShowing) {
    showSectionsOnB();
    use("B");
    MyTD_Section section;
    section.details.sectionId = "s1";
    robot().onMain([&] { navigation->push(MyPostSectionViewController::initWithSection(section), false); });
    robot().drain();
    EXPECT_EQ(listedIds(), Ids{});
    // The post has neither a status nor a main part, and is listed all the same.
    MyTandivo::dbManager().postsDBManager()->insertUpdatePost(
        "late", {{"details", {{"postId", "late"}, {"creatorId", bob}, {"sectionId", "s1"}, {"timestamp_creation", 5000}}}});
    // The first read found nothing, so the pull has to find the post with no earlier row to start
    // from.
    ASSERT_TRUE(robot().pullToRefresh("postsTable"));
    EXPECT_EQ(listedIds(), Ids{"late"});
}

}  // namespace
}  // namespace tandivo::test
