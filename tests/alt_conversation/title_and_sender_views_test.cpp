// The title, avatar and sender views: widths capped by layout, the turn of the phone, and sender names
// that follow the member's profile.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "alt_conversation/TGAvatarButton.h"
#include "alt_conversation/TGSenderImageView.h"
#include "alt_conversation/TGSenderNameView.h"
#include "alt_conversation/TGTitleView.h"
#include "users/MyTD_User_Public_Details.h"
#include "users/MyTD_Users_Public_Manager.h"
#include "platform/ui/application.h"
#include "platform/ui/orientation.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/alt_conversation/bubble_fixture.h"
#include "tests/support/ui/any_orientation.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo {
namespace {

using platform::ui::Rect;

class TitleAndSenderViewsTest : public test::BubbleTest {
protected:
    // view shown on the phone's screen, so it follows the phone's turning.
    void showOnScreen(const std::shared_ptr<platform::ui::View>& view) {
        device().runAsMain([&] {
            auto root = platform::ui::ViewController::create<platform::ui::ViewController>();
            auto& application = device().shared<platform::ui::Application>();
            application.setDelegate(turns_);
            application.mainWindow()->setRootViewController(root);
            root->view()->addSubview(view);
        });
        robot.drain();
    }

    // B's current profile, stored on the phone: "Bruna Nova" (the messages still say "Bruno B").
    void storeProfileOfB() {
        MyTD_User_Public_Details current;
        current.userId = kMemberB;
        current.firstname = "Bruna";
        current.lastname = "Nova";
        data().usersPublicManager()->saveUserPublicDetails(current, kMemberB);
    }

    // A message from a member without a public profile anywhere.
    MyTD_Message fromUnknownSender() {
        MyTD_Message unknown = message("m2", false, "hello", "GROUP");
        unknown.details.senderId = "nobodyAtAll";
        unknown.details.sender_fullname = "Old Name";
        return unknown;
    }

    test::UiRobot robot{world_, device()};
    std::shared_ptr<test::AnyOrientation> turns_ = std::make_shared<test::AnyOrientation>();
};

TEST_F(TitleAndSenderViewsTest, TheTitleIsCappedAt200UprightAnd350OnItsSide) {
    std::shared_ptr<TGTitleView> title;
    device().runAsMain([&] { title = std::make_shared<TGTitleView>(); });
    showOnScreen(title);
    // 25 characters of medium 17 pt are 255 wide; 20 of 12 pt are 144.
    device().runAsMain([&] {
        EXPECT_EQ(title->titleLabel()->text(), "Title");
        title->setTitle(std::string(25, 't'));
        title->setDetail(std::string(20, 'd'));
    });
    EXPECT_EQ(title->frame().size.width, 200);
    EXPECT_EQ(title->frame().size.height, 44);
    EXPECT_EQ(title->titleLabel()->frame().minY(), 4);
    EXPECT_EQ(title->detailLabel()->frame().maxY(), 40);

    ASSERT_TRUE(robot.turnDevice(platform::ui::Orientation::LandscapeLeft));
    EXPECT_EQ(title->frame(), Rect(0, 0, 350, 40));  // 255 + 8 + 144, capped
    EXPECT_EQ(title->detailLabel()->frame().maxX(), 350);

    // The same title again lays nothing out: a frame moved by hand stays.
    device().runAsMain([&] {
        title->setFrame({5, 5, 10, 10});
        title->setTitle(std::string(25, 't'));
    });
    EXPECT_EQ(title->frame(), Rect(5, 5, 10, 10));
}

TEST_F(TitleAndSenderViewsTest, TheAvatarButtonShrinksWhenThePhoneLiesOnItsSide) {
    std::shared_ptr<TGAvatarButton> avatar;
    device().runAsMain([&] { avatar = std::make_shared<TGAvatarButton>(); });
    showOnScreen(avatar);
    EXPECT_EQ(avatar->frame(), Rect(0, 0, 37, 37));
    ASSERT_NE(avatar->image(platform::ui::ControlState::Normal), nullptr);
    ASSERT_TRUE(robot.turnDevice(platform::ui::Orientation::LandscapeLeft));
    EXPECT_EQ(avatar->frame(), Rect(0, 0, 28, 28));
    ASSERT_TRUE(robot.turnDevice(platform::ui::Orientation::Portrait));
    EXPECT_EQ(avatar->frame(), Rect(0, 0, 37, 37));
}

TEST_F(TitleAndSenderViewsTest, TheSenderNameShowsTheStoredNameThenTheCurrentOne) {
    storeProfileOfB();

    std::shared_ptr<TGSenderNameView> name;
    device().runAsMain([&] {
        name = std::make_shared<TGSenderNameView>(Rect{0, 0, 200, 18});
        name->updateMessage(message("m1", false, "hello", "GROUP"));
        EXPECT_EQ(name->username()->text(), "Bruno B");
    });
    world_.drain();
    EXPECT_EQ(name->username()->text(), "Bruna Nova");

    // An unknown sender keeps the stored name.
    const MyTD_Message unknown = fromUnknownSender();
    device().runAsMain([&] { name->updateMessage(unknown); });
    world_.drain();
    EXPECT_EQ(name->username()->text(), "Old Name");
}

TEST_F(TitleAndSenderViewsTest, ALateAnswerForAnotherMessageIsDropped) {
    storeProfileOfB();

    std::shared_ptr<TGSenderNameView> name;
    std::shared_ptr<TGSenderImageView> picture;
    const MyTD_Message unknown = fromUnknownSender();
    device().runAsMain([&] {
        name = std::make_shared<TGSenderNameView>();
        picture = std::make_shared<TGSenderImageView>();
        name->updateMessage(message("m1", false, "hello", "GROUP"));
        picture->updateMessage(message("m1", false, "hello", "GROUP"));
        // Shown for another message before B's answer is on the main queue.
        name->updateMessage(unknown);
        picture->updateMessage(unknown);
    });
    world_.drain();
    EXPECT_EQ(name->username()->text(), "Old Name");
    EXPECT_TRUE(picture->imageView()->image()) << "the empty profile picture stays";
}

}  // namespace
}  // namespace tandivo
