// Another member's profile: picture, name and last-online line over the city, specialization and
// affiliation rows, and the send row only when the caller allows it and never for the logged member.
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_Utils.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/ui/alert_controller.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageResources.h"
#include "tests/messaging_ui/members_fixture.h"
#include "tests/support/json.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using Section = MyContactProfileViewController::Section;

// The helpers read the screen inside robot->onMain and copy the result into a local captured by
// reference, so they count on the block having run by the time onMain returns. Tests call them
// from outside such blocks, since each helper enters onMain itself.
class ContactProfileTest : public MembersTest {
protected:
    // The member's record as A's phone answers it.
    MyTD_User_Public stored(const std::string& uid) {
        // Stays empty until the manager's callback fills it. The callback holds a reference to
        // this local, so the answer has to arrive before the method returns.
        std::optional<MyTD_User_Public> found;
        robot->onMain([&] {
            MyTandivo::dataManager().usersPublicManager()->getUserPublic(
                uid, [&](const auto& user, const auto&) { found = user; });
        });
        // Lets an answer that comes later than the call itself arrive. Without one, the EXPECT
        // records the failure with the uid and an empty record is returned, so the caller goes on
        // instead of reading an empty optional.
        robot->drain();
        EXPECT_TRUE(found) << uid;
        return found.value_or(MyTD_User_Public{});
    }
    // The record is fetched before the push because the controller takes the whole member, not an
    // id. sendEnabled stands for the caller's permission; the controller combines it with its own
    // check for the logged member.
    std::shared_ptr<MyContactProfileViewController> open(const std::string& uid, bool sendEnabled) {
        const MyTD_User_Public user = stored(uid);
        return stack->push([&] {
            return platform::ui::ViewController::create<MyContactProfileViewController>(user, sendEnabled);
        });
    }
    int sections(const std::shared_ptr<MyContactProfileViewController>& profile) {
        int count = 0;
        robot->onMain([&] { count = profile->tableView()->numberOfSections(); });
        return count;
    }
    // Gives null both when the section has no row 0 and when its cell is of another type, so
    // callers test the result before using it.
    std::shared_ptr<AutoSingleLabelTableViewCell> cell(const std::shared_ptr<MyContactProfileViewController>& profile,
                                                       int section) {
        std::shared_ptr<AutoSingleLabelTableViewCell> shown;
        robot->onMain([&] {
            // Lays the table out first, so that the cell asked for next reflects the current
            // sections.
            profile->tableView()->layoutIfNeeded();
            shown = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(profile->tableView()->cellForRow({section, 0}));
        });
        return shown;
    }
    // "<no row>" keeps a missing row apart from a row whose text is empty: D's affiliation must
    // read "", which a missing row would not satisfy.
    std::string rowText(const std::shared_ptr<MyContactProfileViewController>& profile, int section) {
        auto shown = cell(profile, section);
        std::string text = "<no row>";
        if (shown) robot->onMain([&] { text = shown->myLabel()->text(); });
        return text;
    }
};

TEST_F(ContactProfileTest, TheSearchOpensTheCloudMembersProfileWithItsRowsAndTheSendRow) {
    auto search = openSearch();
    searchFor("north");
    ASSERT_EQ(listed(search), (std::vector<std::string>{"Carla Northam", "Bruno Zanorth"}));
    ASSERT_TRUE(robot->tapRow(search->tableView(), {0, 0}));
    auto profile = std::dynamic_pointer_cast<MyContactProfileViewController>(stack->top());
    ASSERT_TRUE(profile);
    // Read through the same manager to supply the timestamp that the last-online line is checked
    // against below.
    const MyTD_User_Public carla = stored(c);
    ASSERT_GT(carla.status.last_online_timestamp, 0);

    robot->onMain([&] {
        EXPECT_EQ(robot->find("pageTitle")->displayedText(), localizedString("strlocUsers_ContactProfile_Title"));
        // "Profilo del membro" needs 183.6 points at 17, the 183 centred beside the 88-point back button
        // hold it at 16.5: it stays centred on the bar, on one line, a little smaller.
        auto title = std::dynamic_pointer_cast<platform::ui::Label>(robot->find("pageTitle"));
        // A failed ASSERT inside this lambda leaves only the lambda: the remaining checks of the
        // block are skipped, but the test goes on with the rows below.
        ASSERT_TRUE(title);
        const auto box = title->convertToWindow(title->bounds());
        // 187.5 is the middle of a bar 375 points wide, so the title is centred on the bar itself
        // and not on the space left beside the back button.
        EXPECT_EQ(box.midX(), 187.5);
        EXPECT_EQ(title->textLayout().lineTexts(), std::vector<std::string>{"Profilo del membro"});
        // If width follows size, 183.6 points at 17 is 10.8 per point of size, so 16.5 needs about
        // 178.2 and fits into 183.
        EXPECT_DOUBLE_EQ(title->shownRuns().front().font.size, 16.5);
        ASSERT_TRUE(profile->profileImage()->image());
        EXPECT_EQ(profile->profileImage()->image()->pixel(400, 400), kPictureC);
        // Half the width as radius rounds the picture into a circle only together with clipping,
        // hence the two checks.
        EXPECT_EQ(profile->profileImage()->cornerRadius(), profile->profileImage()->frame().width() / 2);
        EXPECT_TRUE(profile->profileImage()->clipsToBounds());
        EXPECT_EQ(profile->profileName()->text(), "Carla Northam");
        // The time is worded relative to now, so the expected text is computed here rather than
        // written out.
        EXPECT_EQ(profile->profileAffiliation()->text(),
                  localizedString("strlocChat_Header_LastOnline") + ": " + MyTD_Utils::timeFromNowToString(carla.status.last_online_timestamp_AsDate()));
        EXPECT_EQ(profile->tableView()->numberOfSections(), 4);
        EXPECT_EQ(*profile->titleForHeader(*profile->tableView(), Section::City), localizedString("strlocProfileCity"));
        EXPECT_EQ(*profile->titleForHeader(*profile->tableView(), Section::Specialization),
                  localizedString("strlocProfileSpecialization"));
        EXPECT_EQ(*profile->titleForHeader(*profile->tableView(), Section::Affiliation),
                  localizedString("strlocProfileAffiliation"));
        // The send section has a header title that is empty, not absent: the dereference needs a
        // value to be there.
        EXPECT_EQ(*profile->titleForHeader(*profile->tableView(), Section::SendMessage), "");
    });
    EXPECT_EQ(rowText(profile, Section::City), "Turin");
    EXPECT_EQ(rowText(profile, Section::Specialization), "Tutte");
    EXPECT_EQ(rowText(profile, Section::Affiliation), "Molinette");
    EXPECT_EQ(rowText(profile, Section::SendMessage), localizedString("strlocUsersSendMessage"));
    auto send = cell(profile, Section::SendMessage);
    ASSERT_TRUE(send);
    robot->onMain([&] { EXPECT_EQ(send->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator); });
    stack->snapshot("member-profile.png");

    // The other rows do nothing.
    for (int section : {Section::City, Section::Specialization, Section::Affiliation}) {
        ASSERT_TRUE(robot->tapRow(profile->tableView(), {section, 0}));
        EXPECT_EQ(stack->top(), profile);
        EXPECT_FALSE(overlayVisible(*robot, profile->progressOverlay()));
    }
    ASSERT_TRUE(robot->tap("backButton"));
    EXPECT_EQ(stack->top(), search);
}

TEST_F(ContactProfileTest, TheSendRowOpensTheOneToOneConversationOnceAndOfflineShowsTheAlert) {
    auto profile = open(c, true);
    // Counts the invitations in C's mailbox that name the given conversation. An invitation
    // lacking details or an id reads as "" and so matches no real id.
    const auto invitationsOfC = [&](const std::string& conversationId) {
        int count = 0;
        const nlohmann::json invitations = cloudValue("mailbox/" + c + "/invitations");
        // A mailbox with no invitations yet may not be an object, and value() on its entries would
        // throw for anything else; it counts as 0.
        if (!invitations.is_object()) return count;
        for (const auto& [id, invitation] : invitations.items()) {
            if (invitation.value("details", nlohmann::json::object()).value("conversationId", "") == conversationId) {
                ++count;
            }
        }
        return count;
    };
    const auto tapSend = [&] {
        EXPECT_TRUE(robot->tapRow(profile->tableView(), {Section::SendMessage, 0}));
        // Past the conversation screen's own loading.
        world_.advance(1000);
    };

    // The drain lets the phone take in the lost connection before the tap. The offline attempt
    // comes first, so the later counts of one conversation and one invitation also show that it
    // left nothing behind.
    world_.world().setReachable(*current_, false);
    world_.drain();
    tapSend();
    auto alert = robot->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), localizedString("strlocAlertErrorTitle"));
    EXPECT_EQ(alert->message(), localizedString("strlocErrorConnection"));
    ASSERT_TRUE(robot->tapAlertButton("Ok"));
    EXPECT_EQ(stack->top(), profile);
    EXPECT_FALSE(overlayVisible(*robot, profile->progressOverlay()));

    world_.world().setReachable(*current_, true);
    world_.drain();
    tapSend();
    // Puts an unexpected alert's text into the failure, which the failed cast below would not
    // explain.
    if (auto shown = robot->alert()) ADD_FAILURE() << shown->title() << " / " << shown->message();
    EXPECT_FALSE(overlayVisible(*robot, profile->progressOverlay()));
    auto chat = std::dynamic_pointer_cast<MyConversationChatViewController>(stack->top());
    ASSERT_TRUE(chat) << "the conversation screen is pushed over the profile";
    const std::string conversationId = chat->conversationId();
    robot->onMain([&] { EXPECT_TRUE(chat->hidesBottomBarWhenPushed()); });
    EXPECT_EQ(cloudValue("conversations/" + conversationId + "/info/details/conversation_type"), "1_V_1");
    EXPECT_EQ(invitationsOfC(conversationId), 1) << "C's mailbox holds the invitation";

    ASSERT_TRUE(robot->tap("backButton"));
    world_.drain();
    ASSERT_EQ(stack->top(), profile);
    tapSend();
    chat = std::dynamic_pointer_cast<MyConversationChatViewController>(stack->top());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->conversationId(), conversationId) << "the same conversation, none created";
    // Counts over the whole cloud, so a second conversation would show up even if the screen had
    // opened the first.
    EXPECT_EQ(cloudValue("conversations").size(), 1u);
    EXPECT_EQ(invitationsOfC(conversationId), 1);
}

// The expected count is 3 for the city, specialization and affiliation sections, plus 1 when the
// send section is there.
struct SendRowCase {
    const char* name;
    bool own;  // A's own profile, else D's
    bool sendEnabled;
    int sections;
};

TEST_F(ContactProfileTest, TheSendRowIsOfferedOnlyWhenAllowedAndNeverForTheLoggedMember) {
    const std::vector<SendRowCase> cases = {
        {"allowed", false, true, 4},
        {"not allowed", false, false, 3},
        {"own profile, allowed", true, true, 3},
        {"own profile, not allowed", true, false, 3},
    };
    // Inside the loop c is the case and hides the fixture's member c, so only a and d can be
    // opened here.
    for (const SendRowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = open(c.own ? a : d, c.sendEnabled);
        EXPECT_EQ(sections(profile), c.sections);
        // Takes the profile off again, so that each case is pushed onto the same stack as the one
        // before.
        robot->onMain([&] { stack->navigation->pop(false); });
        robot->drain();
    }
}

TEST_F(ContactProfileTest, AMemberWithoutAffiliationOrPictureShowsAnEmptyRowAndThePlaceholder) {
    auto profile = open(d, false);
    EXPECT_EQ(rowText(profile, Section::Affiliation), "");
    // A filled row beside the empty one shows that the rows did get D's record.
    EXPECT_EQ(rowText(profile, Section::City), "Rome");
    robot->onMain([&] {
        EXPECT_EQ(profile->profileImage()->image(), ImageResources::imageNamed("empty_profile.png"));
        EXPECT_TRUE(profile->profileImage()->clipsToBounds());
    });
}

}  // namespace
}  // namespace tandivo::test
