// The rename form over a stand-in of the group information screen that takes the saved name on the
// unwind: save only for a name that is not blank, the trimmed name written and handed back, and a
// member who is not the owner refused by the engine with the form left open.
#include <gtest/gtest.h>

#include "chat_engine_ui/ChatChangeGroupNameVC.h"
#include "platform/foundation/log.h"
#include "platform/ui/text_field.h"
#include "tests/support/chat_ui_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// Presents the form as the information screen does and takes the saved group back on the unwind.
class StandInGroupInfo : public platform::ui::ViewController {
public:
    std::optional<ChatGroup> returned;

protected:
    void viewDidLoad() override {
        addUnwindAction(ChatChangeGroupNameVC::kUnwindToGroupInfo, [this](platform::ui::ViewController& source) {
            if (auto form = dynamic_cast<ChatChangeGroupNameVC*>(&source)) returned = form->group;
            dismiss(true);
        });
    }
};

class ChatChangeGroupNameTest : public ChatUiFixture {
protected:
    std::shared_ptr<StandInGroupInfo> info;
    std::shared_ptr<ChatChangeGroupNameVC> form;

    void openOn(platform::Device& device, const ChatGroup& group) {
        onMain(device, [&] {
            info = platform::ui::ViewController::create<StandInGroupInfo>();
            platform::ui::Application::current().mainWindow()->setRootViewController(info);
        });
        world.drain();
        onMain(device, [&] {
            form = platform::ui::ViewController::create<ChatChangeGroupNameVC>();
            form->group = group;
            info->present(platform::ui::ViewController::create<platform::ui::NavigationController>(form), false);
        });
        world.drain();
    }
    bool saveEnabled(tandivo::test::UiRobot& on) { return on.tapProblem("saveButton").find("disabled") == std::string::npos; }
    void retype(tandivo::test::UiRobot& on, const std::string& text) {
        std::string shown;
        onMain([&] { shown = form->groupNameTextField()->text(); });
        ASSERT_TRUE(on.deleteBackward("groupNameTextField", static_cast<int>(shown.size())));
        ASSERT_TRUE(on.type("groupNameTextField", text));
    }
};

TEST_F(ChatChangeGroupNameTest, TheOwnerSavesTheTrimmedNameAndGetsItBackOnReturn) {
    const std::string team = createTeam();
    openOn(a, *groupOn(a, team));
    onMain([&] { EXPECT_EQ(form->groupNameTextField()->text(), "Team"); });
    EXPECT_TRUE(saveEnabled(robot));
    retype(robot, "   ");
    EXPECT_FALSE(saveEnabled(robot)) << "a blank name cannot be saved";
    retype(robot, "  New ");
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(serverValue("apps/chat/users/A/groups/" + team + "/name"), "New");
    ASSERT_TRUE(info->returned);
    EXPECT_EQ(info->returned->name, "New");
    EXPECT_FALSE(info->presentedViewController());
}

TEST_F(ChatChangeGroupNameTest, AMemberWhoIsNotTheOwnerIsRefusedAndTheFormStays) {
    const std::string team = createTeam();
    tandivo::test::UiRobot onB{world, b};
    openOn(b, *groupOn(b, team));
    platform::LogCapture log;
    retype(onB, "Mine");
    ASSERT_TRUE(onB.tap("saveButton"));
    EXPECT_TRUE(log.contains("Group rename failed"));
    EXPECT_FALSE(info->returned);
    EXPECT_TRUE(info->presentedViewController()) << "the form stays open";
    EXPECT_EQ(serverValue("apps/chat/groups/" + team + "/name"), "Team");
}

}  // namespace
}  // namespace tandivo::chat::test
