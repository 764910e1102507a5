// The invite picker in its two forms (members fixed, or chosen so far and free to untick), ticks held by id
// across searches, and the creation form's use of it: removing an invitee, leaving the picker without
// saving, the checks of the name, the placeholder picture and a creation that fails.
#include <gtest/gtest.h>

#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "shell/ImageResources.h"
#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "platform/ui/label.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "tests/messaging_ui/group_fixture.h"

namespace tandivo::test {
namespace {

using platform::localizedString;

// Builds pickers without going through the creation form, so a test picks the form under test by
// the factory it passes. Each save adds one list to returned_, so its size tells how often a
// picker reported and its inner lists tell what was reported, in order.
class InvitePickerTest : public GroupMembersTest {
protected:
    // The picker pushed on A's chats stack, its result recorded.
    std::shared_ptr<MyContactsInviteViewController> pushPicker(
        const std::function<std::shared_ptr<MyContactsInviteViewController>()>& make) {
        std::shared_ptr<MyContactsInviteViewController> picker;
        // The picker is built, wired and pushed in one onMain block, so the callback is in place
        // before the picker can be tapped. It holds the fixture by pointer, and returned_
        // therefore has to outlive the picker.
        on("A").onMain([&] {
            picker = make();
            picker->setSavedPressed([this](const std::vector<std::string>& ids) { returned_.push_back(ids); });
            tabBar("A")->screens().myChatsNavigationController->push(picker, true);
        });
        on("A").drain();
        return picker;
    }
    std::vector<std::vector<std::string>> returned_;
};

// With initWithIdAlreadyInvited the given ids are locked: a tap on B's row changes nothing, while
// D can still be ticked.
TEST_F(InvitePickerTest, MembersAlreadyInvitedStayTickedAndComeFirst) {
    auto picker = pushPicker([&] { return MyContactsInviteViewController::initWithIdAlreadyInvited({b}); });
    EXPECT_EQ(ticked(picker), std::vector<std::string>{b});
    tickInPicker(picker, b);
    EXPECT_EQ(ticked(picker), std::vector<std::string>{b}) << "a fixed member cannot be unticked";
    tickInPicker(picker, d);
    stack->snapshot("invite-picker-fixed-member.png");
    ASSERT_TRUE(on("A").tap("confirmButton"));
    // One inner list means a single report. It holds the locked member as well as the new one, so
    // a receiver gets the whole selection and must not take it for the additions alone.
    EXPECT_EQ(returned_, (std::vector<std::vector<std::string>>{{b, d}}));
    EXPECT_EQ(top("A"), chats("A"));
}

// With initWithIdAlreadySelected the given ids are only a starting selection, so the same tap that
// leaves a locked member ticked removes B here.
TEST_F(InvitePickerTest, ChosenMembersCanBeUntickedAndTicksSurviveASearch) {
    auto picker = pushPicker([&] { return MyContactsInviteViewController::initWithIdAlreadySelected({b}); });
    on("A").onMain([&] {
        for (const auto& user : picker->toShow()) EXPECT_NE(user.details.userId, a) << "never the logged member";
    });
    EXPECT_EQ(ticked(picker), std::vector<std::string>{b});
    tickInPicker(picker, b);
    EXPECT_TRUE(ticked(picker).empty());
    // Ticked, unticked and ticked again: once, at the end.
    for (int i = 0; i < 3; ++i) tickInPicker(picker, d);
    searchFor("northam");
    tickInPicker(picker, c);
    // What is listed and what is ticked are separate: toShow() has shrunk to the search result,
    // while isSelected() answers by id for a row that is no longer there.
    on("A").onMain([&] {
        ASSERT_EQ(picker->toShow().size(), 1u) << "the search shows C alone";
        EXPECT_TRUE(picker->isSelected(d)) << "D stays ticked while hidden";
    });
    ASSERT_TRUE(on("A").tap("confirmButton"));
    // The order is that of the ticks, D before C. B is missing because it was unticked, and D
    // appears once although its row was tapped three times.
    EXPECT_EQ(returned_, (std::vector<std::vector<std::string>>{{d, c}}));
}

TEST_F(InvitePickerTest, BackReturnsNothing) {
    auto picker = pushPicker([&] { return MyContactsInviteViewController::initWithIdAlreadySelected({}); });
    // D is ticked first so that there is a selection to drop. The empty returned_ below then means
    // the callback did not run at all, not that it ran with an empty list.
    tickInPicker(picker, d);
    ASSERT_TRUE(on("A").tap("backButton"));
    EXPECT_TRUE(returned_.empty());
    EXPECT_EQ(top("A"), chats("A"));
}

TEST_F(InvitePickerTest, ARemovedInviteeIsNoLongerTickedAndLeavingThePickerKeepsTheSelection) {
    auto creator = openCreator();
    auto picker = openPicker(creator);
    tickInPicker(picker, b);
    tickInPicker(picker, d);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    on("A").onMain([&] { EXPECT_EQ(creator->peopleToInvite(), (std::vector<std::string>{b, d})); });

    // B's row (the first invitee) goes on a tap.
    ASSERT_TRUE(on("A").tapRow(creator->tableView(), {MyChatCreatorViewController::Users, 1}));
    // Row 1 of the section is invitee 0, so the tap removed B and D moved from index 1 to index 0.
    // Index 1 is now past the end, which gives nullopt.
    on("A").onMain([&] {
        EXPECT_EQ(creator->peopleToInvite(), std::vector<std::string>{d});
        EXPECT_EQ(creator->getPeopleAtIndex(1), std::nullopt);
    });
    // The reopened picker starts from the form's current list, so B must be unticked. B is then
    // ticked and the picker left with back, which must not reach the form.
    picker = openPicker(creator);
    EXPECT_EQ(ticked(picker), std::vector<std::string>{d});
    tickInPicker(picker, b);
    ASSERT_TRUE(on("A").tap("backButton"));
    ASSERT_EQ(top("A"), creator);
    on("A").onMain([&] { EXPECT_EQ(creator->peopleToInvite(), std::vector<std::string>{d}); });
}

// The form has no invitees here either. Expecting the name alert shows that the name is refused
// before the number of invitees is looked at; an accepted "null" would not give this text.
TEST_F(InvitePickerTest, NamesThatCountAsEmptyAreRefused) {
    auto creator = openCreator();
    for (const char* name : {"null", "NULL"}) {
        SCOPED_TRACE(name);
        nameGroup(creator, name);
        ASSERT_TRUE(on("A").tap("confirmButton"));
        EXPECT_EQ(takeAlert("A"),
                  localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocChatCreator_Error_Name"));
        // Each name gets a form of its own: this one is left and another opened, so nothing typed
        // in one pass carries into the next.
        on("A").onMain([&] {
            creator->onClick_back();
        });
        on("A").drain();
        creator = openCreator();
    }
}

TEST_F(InvitePickerTest, WithoutAPictureTheFormShowsTheGroupIconAndAFailedCreationKeepsTheInput) {
    auto creator = openCreator();
    auto pictureRow = std::dynamic_pointer_cast<MyProfilePictureTableViewCell>(
        on("A").shownCell(creator->tableView(), {MyChatCreatorViewController::Picture, 0}));
    ASSERT_TRUE(pictureRow);
    on("A").onMain([&] {
        EXPECT_EQ(pictureRow->pictureView()->image(), ImageResources::imageNamed("icon_group_thread.png"));
    });
    nameGroup(creator, "Offline group");
    auto picker = openPicker(creator);
    tickInPicker(picker, b);
    tickInPicker(picker, d);
    ASSERT_TRUE(on("A").tap("confirmButton"));
    // The phone goes offline only once the form is filled in and the picker closed, so the
    // creation is the step that fails. Two invitees are needed to get that far, as the form
    // refuses fewer.
    on("A").onMain([&] { world_.world().setReachable(*world_.devicePtr("phone"), false); });
    on("A").drain();
    ASSERT_TRUE(on("A").tap("confirmButton"));
    world_.advance(1000);
    EXPECT_EQ(takeAlert("A"),
              localizedString("strlocAlertErrorTitle") + " / " + localizedString("strlocErrorConnection"));
    ASSERT_EQ(top("A"), creator) << "the form stays";
    on("A").onMain([&] {
        EXPECT_EQ(creator->conversationName(), "Offline group");
        EXPECT_EQ(creator->peopleToInvite(), (std::vector<std::string>{b, d}));
        // Either no overlay or a hidden one will do. What must not happen is that it stays over
        // the form, since the user has to be able to try again.
        auto hud = creator->progressOverlay().hud();
        EXPECT_TRUE(!hud || hud->hidden());
    });
}

TEST_F(InvitePickerTest, AnInviteeWhoseProfileCannotBeHadShowsThePlaceholderAndNoName) {
    auto creator = openCreator();
    auto picker = openPicker(creator);
    tickInPicker(picker, d);
    // No row offers this id, so it is put into the selection directly. The form then has to show
    // an invitee for whom it finds no profile.
    on("A").onMain([&] { picker->setIdClicked("ghost-member"); });
    ASSERT_TRUE(on("A").tap("confirmButton"));
    struct Expected {
        int row;
        std::string name;
    };
    // Neither has a picture; D has no affiliation, so both names are centred.
    for (const Expected& expected : {Expected{1, "Dario de Luca"}, Expected{2, ""}}) {
        auto cell = std::dynamic_pointer_cast<MyContactProfileTableViewCell>(
            on("A").shownCell(creator->tableView(), {MyChatCreatorViewController::Users, expected.row}));
        ASSERT_TRUE(cell);
        on("A").onMain([&] {
            EXPECT_EQ(cell->profileNameCentered()->text(), expected.name);
            EXPECT_EQ(cell->profileImage()->image(), ImageResources::imageNamed("empty_profile.png"));
        });
    }
}

}  // namespace
}  // namespace tandivo::test
