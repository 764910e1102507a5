#pragma once
// Four members on one World, each registered, logged in and started on a phone of their own: B (Bruno
// Zanorth), C (Carla Northam, with a picture) and D (Dario de Luca, no affiliation), then A (Anna Alberti,
// with a picture) on the phone under test, whose store holds B and D but not C. A's screens are driven
// through a navigation stack with the users tab at its bottom.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/MyTD_CloudRules.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyContactSearchViewController.h"
#include "messaging_ui/MyContactsViewController.h"
#include "platform/cloud/auth/server.h"
#include "platform/media/image.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/video/video_session_constants.h"
#include "tests/users/login_fixture.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo::test {

class MembersTest : public LoginTest {
protected:
    static constexpr platform::media::Rgba kPictureA{0x20, 0x60, 0xC0, 0xFF};
    static constexpr platform::media::Rgba kPictureC{0xC0, 0x40, 0x20, 0xFF};

    MembersTest() {
        EXPECT_FALSE(MyTD_CloudRules::loadRules(world_.world()));
        // Conversations are created with a video session: the send row needs the service.
        publishVideoSessionConstants(world_.world());
        b = member("b", "bruno@example.com", "Bruno", "Zanorth", "Milan", "San Raffaele", std::nullopt);
        c = member("c", "carla@example.com", "Carla", "Northam", "Turin", "Molinette", kPictureC);
        d = member("d", "dario@example.com", "Dario", "de Luca", "Rome", "", std::nullopt);
        a = member("phone", "anna@example.com", "Anna", "Alberti", "Turin", "Mauriziano", kPictureA);
        // A has met B and D before: their profiles are in A's store.
        for (const std::string& uid : {b, d}) MyTandivo::dataManager().usersPublicManager()->getUserPublic(uid, nullptr);
        world_.drain();
        robot = std::make_unique<UiRobot>(world_, *current_);
        stack = std::make_unique<ScreenStack>(*robot);
        usersTab = stack->push([] { return platform::ui::ViewController::create<MyContactsViewController>(); });
    }

    // Registers, logs in and starts a member on a phone of their own (name "phone" is the one the fixture
    // started first), with a plain picture of colour when given; answers the uid.
    std::string member(const std::string& phone, const std::string& email, const std::string& first,
                       const std::string& last, const std::string& city, const std::string& affiliation,
                       std::optional<platform::media::Rgba> colour) {
        if (phone == "phone") {
            use(phone);
        } else {
            start(phone);
        }
        std::optional<std::string> uid;
        login().registerNewUser(first, last, email, kPassword, city, affiliation, "GENERIC_ID",
                                [&](const auto& userId, const auto& error) {
                                    EXPECT_FALSE(error) << error->text();
                                    uid = userId;
                                });
        world_.drain();
        EXPECT_FALSE(loginMember(email)) << email;
        MyTandivo::dataManager().initializeProfileJustLoggedIn([](const auto& error) {
            EXPECT_FALSE(error) << error->text();
        });
        world_.drain();
        if (colour) {
            auto details = logged().getUserLoggedPublicDetails();
            EXPECT_TRUE(details) << email;
            if (details) {
                logged().updateUserPublicDetails(*details, png(800, *colour), png(200, *colour), [&](const auto& error) {
                    EXPECT_FALSE(error) << error->text();
                });
                world_.drain();
            }
        }
        return uid.value_or("");
    }

    static platform::Bytes png(int side, platform::media::Rgba colour) {
        return *platform::media::Image(side, side, colour).encodePng().value;
    }

    // The user search, opened from the users tab's find row.
    std::shared_ptr<MyContactSearchViewController> openSearch() {
        EXPECT_TRUE(robot->tapRow(usersTab->tableView(), {UsersTabScreen::FindRow, 0}));
        return std::dynamic_pointer_cast<MyContactSearchViewController>(stack->top());
    }
    // Types text into the search bar and taps its search button.
    void searchFor(const std::string& text) {
        auto bar = robot->find<platform::ui::SearchBar>("searchBar");
        ASSERT_TRUE(bar);
        robot->onMain([&] { bar->setText(""); });
        if (!text.empty()) {
            ASSERT_TRUE(robot->paste("searchBar", text));
        }
        ASSERT_TRUE(robot->pressReturn("searchBar"));
    }
    // The full names the search lists, in order.
    std::vector<std::string> listed(const std::shared_ptr<MyContactSearchViewController>& search) {
        std::vector<std::string> names;
        robot->onMain([&] {
            for (const MyTD_User_Public& user : search->toShow()) names.push_back(user.details.fullname());
        });
        return names;
    }

    std::string a, b, c, d;
    std::unique_ptr<UiRobot> robot;
    std::unique_ptr<ScreenStack> stack;
    std::shared_ptr<MyContactsViewController> usersTab;
};

}  // namespace tandivo::test
