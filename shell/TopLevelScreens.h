#pragma once
// The five top-level screens a root hosts, each at the bottom of its own navigation stack, made once by
// the root in use and kept as long as it lives. A plain value; made on the main queue.
#include <memory>

namespace platform::ui {
class NavigationController;
}

namespace tandivo {

class MyChatsViewController;
class MyContactsViewController;
class MyNewsViewController;
class MySectionsViewController;
class MySponsorViewController;

struct TopLevelScreens {
    std::shared_ptr<MyNewsViewController> newsViewController;
    std::shared_ptr<platform::ui::NavigationController> newsNavigationController;
    std::shared_ptr<MySectionsViewController> postsViewController;
    std::shared_ptr<platform::ui::NavigationController> postsNavigationController;
    std::shared_ptr<MyChatsViewController> myChatsViewController;
    std::shared_ptr<platform::ui::NavigationController> myChatsNavigationController;
    std::shared_ptr<MyContactsViewController> usersViewController;
    std::shared_ptr<platform::ui::NavigationController> usersNavigationController;
    std::shared_ptr<MySponsorViewController> settingsViewController;
    std::shared_ptr<platform::ui::NavigationController> settingsNavigationController;

    // Made in the order news, chats, posts, users, sponsor.
    static TopLevelScreens create();
};

}  // namespace tandivo
