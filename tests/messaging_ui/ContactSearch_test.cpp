// The users tab's rows and the user search over four members: the stored members at first, searches from
// the search button only (lower-cased, at most two words, stored and cloud hits merged once each, never
// the logged member), answers of a replaced search dropped, and the member rows' two layouts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messaging_ui/ContactSearch.h"
#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/snapshot.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageResources.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MyProfileViewController.h"
#include "tests/messaging_ui/members_fixture.h"

namespace tandivo::test {
namespace {

using platform::localizedString;

struct KeywordCase {
    const char* text;
    std::vector<std::string> keywords;
};

TEST(ContactSearchKeywords, AreTheFirstTwoNonEmptyWordsLowerCased) {
    const std::vector<KeywordCase> cases = {
        {"NORTH", {"north"}},
        {"  north", {"north"}},
        {"north  ", {"north"}},
        {"alpha north west", {"alpha", "north"}},
        {"alpha   north", {"alpha", "north"}},
        {"\tÉlodie\nRossi", {"élodie", "rossi"}},
        {"", {}},
        {"   \t ", {}},
    };
    for (const KeywordCase& c : cases) EXPECT_EQ(ContactSearch::keywordsOf(c.text), c.keywords) << "\"" << c.text << "\"";
}

class ContactSearchTest : public MembersTest {
protected:
    std::shared_ptr<MyContactProfileTableViewCell> row(const std::shared_ptr<MyContactSearchViewController>& search,
                                                       int index) {
        std::shared_ptr<MyContactProfileTableViewCell> shown;
        robot->onMain([&] {
            search->tableView()->layoutIfNeeded();
            shown = std::dynamic_pointer_cast<MyContactProfileTableViewCell>(search->tableView()->cellForRow({0, index}));
        });
        return shown;
    }
    bool overlayShown(const std::shared_ptr<MyContactSearchViewController>& search) {
        return overlayVisible(*robot, search->progressOverlay());
    }
};

TEST_F(ContactSearchTest, TheUsersTabShowsTheOwnPictureRowAndTheFindRow) {
    std::shared_ptr<MyProfilePictureTableViewCell> picture;
    std::shared_ptr<AutoSingleLabelTableViewCell> find;
    robot->onMain([&] {
        usersTab->tableView()->layoutIfNeeded();
        picture = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(
            usersTab->tableView()->cellForRow({UsersTabScreen::ProfileRow, 0}));
        find = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(
            usersTab->tableView()->cellForRow({UsersTabScreen::FindRow, 0}));
    });
    ASSERT_TRUE(picture);
    ASSERT_TRUE(find);
    robot->onMain([&] {
        EXPECT_EQ(robot->find("pageTitle")->displayedText(), localizedString("strloc_tabbar_users"));
        EXPECT_EQ(picture->label()->text(), localizedString("strlocUsersProfileModify"));
        ASSERT_TRUE(picture->pictureView()->image());
        EXPECT_EQ(picture->pictureView()->image()->pixel(400, 400), kPictureA) << "A's own picture, not the placeholder";
        EXPECT_EQ(picture->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
        EXPECT_EQ(picture->frame().height(), MyProfilePictureTableViewCell::kHeight);
        EXPECT_EQ(find->myLabel()->text(), localizedString("strlocUsersFindUsers"));
        EXPECT_EQ(find->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
        EXPECT_TRUE(robot->find("buttonLeft")->hidden()) << "tab-bar mode";
    });
    stack->snapshot("users-tab.png");

    // The profile row opens the profile editor with the tab bar hidden.
    ASSERT_TRUE(robot->tapRow(usersTab->tableView(), {UsersTabScreen::ProfileRow, 0}));
    auto editor = std::dynamic_pointer_cast<MyProfileViewController>(stack->top());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->hidesBottomBarWhenPushed());
}

TEST_F(ContactSearchTest, AtFirstEveryStoredMemberButTheLoggedOneBySortedLastName) {
    auto search = openSearch();
    ASSERT_TRUE(search);
    EXPECT_TRUE(search->hidesBottomBarWhenPushed());
    // C is not stored on A's phone yet; a lower-case last name sorts after the upper-case ones.
    EXPECT_EQ(listed(search), (std::vector<std::string>{"Bruno Zanorth", "Dario de Luca"}));

    auto withAffiliation = row(search, 0);
    auto without = row(search, 1);
    ASSERT_TRUE(withAffiliation);
    ASSERT_TRUE(without);
    robot->onMain([&] {
        EXPECT_FALSE(withAffiliation->profileName()->hidden());
        EXPECT_FALSE(withAffiliation->profileAffiliation()->hidden());
        EXPECT_TRUE(withAffiliation->profileNameCentered()->hidden());
        EXPECT_EQ(withAffiliation->profileAffiliation()->text(), "San Raffaele");
        EXPECT_TRUE(without->profileName()->hidden()) << "no affiliation: the name alone, centred";
        EXPECT_TRUE(without->profileAffiliation()->hidden());
        EXPECT_FALSE(without->profileNameCentered()->hidden());
        EXPECT_EQ(without->profileNameCentered()->text(), "Dario de Luca");
        EXPECT_EQ(without->frame().height(), MyContactProfileTableViewCell::kHeight);
        EXPECT_EQ(without->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
        EXPECT_EQ(without->profileImage()->image(), ImageResources::imageNamed("empty_profile.png"))
            << "no picture: the placeholder stays";
        EXPECT_EQ(without->profileImage()->cornerRadius(), without->profileImage()->frame().width() / 2);
        EXPECT_TRUE(without->profileImage()->clipsToBounds());
    });
    stack->snapshot("users-search.png");
}

TEST_F(ContactSearchTest, TypingAloneSearchesNothing) {
    auto search = openSearch();
    ASSERT_TRUE(robot->paste("searchBar", "north"));
    EXPECT_EQ(listed(search), (std::vector<std::string>{"Bruno Zanorth", "Dario de Luca"}));
    EXPECT_FALSE(overlayShown(search));
}

struct SearchCase {
    const char* text;
    std::vector<std::string> listed;
};

TEST_F(ContactSearchTest, SearchesMergeStoredAndCloudHitsOnceEachAndAnEmptySearchListsTheStoreAgain) {
    auto search = openSearch();
    ASSERT_TRUE(search);
    // Played in order on one screen: C, found in the cloud, is stored on A's phone from then on.
    const std::vector<SearchCase> cases = {
        // B from the store (its last name contains the word), C from the cloud (its last name starts with it).
        {"NORTH", {"Carla Northam", "Bruno Zanorth"}},
        // A leading blank searches no empty word, which would have listed every member.
        {"  north", {"Carla Northam", "Bruno Zanorth"}},
        // The third word ("luca") is never searched.
        {"alpha north luca", {"Carla Northam", "Bruno Zanorth"}},
        {"luca north", {"Carla Northam", "Bruno Zanorth", "Dario de Luca"}},
        // A lives in Turin too, but the logged member is never listed.
        {"turin", {"Carla Northam"}},
        {"alberti", {}},
        {"", {"Carla Northam", "Bruno Zanorth", "Dario de Luca"}},
        {"   ", {"Carla Northam", "Bruno Zanorth", "Dario de Luca"}},
    };
    for (const SearchCase& c : cases) {
        searchFor(c.text);
        EXPECT_EQ(listed(search), c.listed) << "\"" << c.text << "\"";
        EXPECT_FALSE(overlayShown(search)) << "\"" << c.text << "\": the overlay is gone once answered";
    }
}

// The empty field draws its placeholder in grey (nothing in it darker than grey); typed text is black.
TEST_F(ContactSearchTest, TheEmptySearchFieldSaysWhatItIsFor) {
    openSearch();
    auto bar = robot->find<platform::ui::SearchBar>("searchBar");
    ASSERT_TRUE(bar);
    const auto darkest = [&] {
        const auto drawn = platform::ui::Snapshot::render(*bar, 1);
        int least = 0xFF;
        for (int y = 10; y < drawn.height() - 10; ++y) {
            for (int x = 20; x < drawn.width() - 20; ++x) least = std::min<int>(least, drawn.pixel(x, y).r);
        }
        return least;
    };
    robot->onMain([&] {
        EXPECT_EQ(bar->placeholder(), "Nome o cognome di un membro");
        EXPECT_GE(darkest(), 0x7F) << "the placeholder in grey";
        EXPECT_LT(darkest(), 0xC0) << "and drawn at all";
        bar->setText("north");
        EXPECT_LT(darkest(), 0x40);
    });
}

TEST_F(ContactSearchTest, TheOverlayShowsWhileASearchIsUnderWay) {
    auto search = openSearch();
    auto bar = robot->find<platform::ui::SearchBar>("searchBar");
    robot->onMain([&] {
        bar->setText("north");
        search->searchButtonClicked(*bar);
    });
    EXPECT_TRUE(overlayShown(search));
    robot->drain();
    EXPECT_FALSE(overlayShown(search));
}

TEST_F(ContactSearchTest, AnswersOfASearchReplacedByAnotherNeverEnterIt) {
    auto search = openSearch();
    auto bar = robot->find<platform::ui::SearchBar>("searchBar");
    // The second search starts before any cloud answer of the first has come back.
    robot->onMain([&] {
        bar->setText("north");
        search->searchButtonClicked(*bar);
        bar->setText("luca");
        search->searchButtonClicked(*bar);
    });
    robot->drain();
    EXPECT_EQ(listed(search), (std::vector<std::string>{"Dario de Luca"}));

    // The same for an empty search made while a search is under way.
    robot->onMain([&] {
        bar->setText("north");
        search->searchButtonClicked(*bar);
        bar->setText("");
        search->searchButtonClicked(*bar);
    });
    robot->drain();
    EXPECT_EQ(listed(search), (std::vector<std::string>{"Bruno Zanorth", "Dario de Luca"}));
    EXPECT_FALSE(overlayShown(search));
}

TEST_F(ContactSearchTest, AnswersAfterTheScreenIsGoneDoNothing) {
    auto search = openSearch();
    auto bar = robot->find<platform::ui::SearchBar>("searchBar");
    std::weak_ptr<MyContactSearchViewController> weak = search;
    robot->onMain([&] {
        bar->setText("north");
        search->searchButtonClicked(*bar);
        stack->navigation->pop(false);
    });
    search.reset();
    bar.reset();
    robot->drain();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(stack->top(), usersTab);
}

TEST_F(ContactSearchTest, ATapOnTheScreenEndsTypingAndRowsStayTappable) {
    auto search = openSearch();
    ASSERT_TRUE(robot->tap("searchBar"));
    auto bar = robot->find<platform::ui::SearchBar>("searchBar");
    robot->onMain([&] { EXPECT_TRUE(bar->isFirstResponder()); });
    ASSERT_TRUE(robot->tap("pageTitle"));
    robot->onMain([&] { EXPECT_FALSE(bar->isFirstResponder()); });

    ASSERT_TRUE(robot->tap(row(search, 1)));
    auto profile = std::dynamic_pointer_cast<MyContactProfileViewController>(stack->top());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->user().details.userId, d);
    EXPECT_TRUE(profile->sendEnabled());
    EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
}

}  // namespace
}  // namespace tandivo::test
