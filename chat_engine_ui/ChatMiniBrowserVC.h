#pragma once
// The in-app browser for a link tapped in a message: loads the address (http and https only), may send
// Basic credentials with its first request (to https addresses only), shows a spinner while loading, the
// network alert when a load fails, and a sheet to copy the address reached or open it outside. The scene
// "ChatMiniBrowserVC", presented in a navigation stack of its own; the caller sets the fields before the
// view loads. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/indexed_alert_delegate.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/web_view_delegate.h"

namespace platform::ui {
class ActivityIndicator;
class IndexedAlert;
class WebView;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatMiniBrowserVC : public platform::ui::ViewController,
                          public platform::ui::WebViewDelegate,
                          public platform::ui::IndexedAlertDelegate {
public:
    std::string urlPage;
    std::optional<std::string> titlePage;
    std::string username;
    std::string password;
    // Accepted from the caller; the screen does not act on it.
    bool hiddenToolBar = false;

    // Buttons.
    void actionCloseView();
    void forwardLink();
    void reloadPage();
    void backPage();
    void nextPage() {}

    // Builds the first request from urlPage and the credentials and loads it.
    void initialize();
    void showActionSheet();

    void didStartLoad(platform::ui::WebView&, const std::string& address) override;
    void didFinishLoad(platform::ui::WebView&) override;
    void didFailLoad(platform::ui::WebView&, const platform::Error& error) override;
    void clickedButtonAtIndex(platform::ui::IndexedAlert& sheet, int index) override;

    std::shared_ptr<platform::ui::WebView> webView() const { return webView_; }
    std::shared_ptr<platform::ui::ActivityIndicator> activityIndicator() const { return indicator_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<ChatMiniBrowserVC> weakSelf();
    void showNetworkAlert();

    std::shared_ptr<platform::ui::WebView> webView_;
    std::shared_ptr<platform::ui::View> toolBar_;
    std::shared_ptr<platform::ui::ActivityIndicator> indicator_;
    platform::ui::BarButtonItem refreshButton_;
    platform::ui::BarButtonItem indicatorItem_;
    platform::ui::BarButtonItem forwardButton_;
    std::shared_ptr<platform::ui::IndexedAlert> alert_;
    // A refused address is told once the screen is on screen and can present.
    bool refusedBeforeAppearing_ = false;
};

}  // namespace tandivo::chat
