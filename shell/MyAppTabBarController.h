#pragma once
// The root screen in tab-bar mode: the five top-level screens as tabs (chats selected at first), the
// unread badges of the tabs and of the application icon, the member marked online on every tab choice,
// and a new log-in screen over everything on log-out or when the published minimum version rises above
// this build's. Made once at launch by the application delegate and kept for the process; its observers
// and the unread counters run from its set-up on, also while the log-in screen covers it. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/tab_bar_controller.h"
#include "shell/RootObservers.h"
#include "shell/TopLevelScreens.h"

namespace tandivo {

class MyAppTabBarController : public platform::ui::TabBarController, public platform::ui::TabBarControllerDelegate {
public:
    enum Tab { kTabNews = 0, kTabPosts = 1, kTabChats = 2, kTabUsers = 3, kTabSponsor = 4 };
    // The sponsor tab has no title; its image moves down by these insets instead.
    static constexpr double kUntitledImageInset = 7;

    // A tab bar of the Device's own, made on first use; the launch makes its own root instead.
    static std::shared_ptr<MyAppTabBarController> instance();

    const TopLevelScreens& screens() const { return screens_; }
    int changeTabTo() const { return changeTabTo_; }

    void refresh() { updateBadge(); }
    void updateBadge();
    void setBadgeNews(int64_t number) { setBadge(kTabNews, number); }
    void setBadgePublic(int64_t number) { setBadge(kTabPosts, number); }
    void setBadgePrivate(int64_t number) { setBadge(kTabChats, number); }
    void setBadgeSponsor(int64_t number) { setBadge(kTabSponsor, number); }
    // Both images drawn in their own colours; without a title the image moves down.
    void setTabBarItemIcons(int index, const std::string& imageSelected, const std::string& imageNotSelected,
                            const std::string& title);

    void checkVersion(const nlohmann::json& minimumVersion);
    void showLoginScreen(bool force);
    // Opens the conversation on the chats tab, over that tab's first screen, with every tab back at its
    // first screen; nothing for no conversation.
    void presentChatViewWithThread(const std::optional<std::string>& conversationId);

    // Entries nothing calls yet.
    void changeTabToNews() { changeTab(kTabNews); }
    void changeTabToPosts() { changeTab(kTabPosts); }
    void changeTabToChats() { changeTab(kTabChats); }
    void changeTabToUsers() { changeTab(kTabUsers); }
    void changeTabToSettings() { changeTab(kTabSponsor); }
    // Selects the pending tab, if any, and forgets it.
    void changetab();
    // showLoadingScreenInternal once, 2.5 s of World time later.
    void showLoadingScreen();
    // On the logged member's first opening: the loading screen over the tab bar, and the store's calm
    // window opened.
    void showLoadingScreenInternal();
    void createDownloadNewVersion();

    // The tab bar delegate: also for the tab already selected.
    void didSelect(platform::ui::TabBarController&, platform::ui::ViewController&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setBadge(int index, int64_t number);
    void changeTab(int index);
    void initObservers();

    TopLevelScreens screens_;
    int changeTabTo_ = -1;
    RootObservers observers_;
};

}  // namespace tandivo
