#pragma once
// The in-app web page: a title and a web view that loads one address. Only "http" and "https" addresses
// load; anything else (a script or file address included) loads nothing, like an invalid one. Back pops
// the page. No screen is set as the main menu, so there is no home button: the page stays until back.
// Made with ViewController::create by the screen that pushes it; main queue only.
#include <memory>
#include <string>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class WebView;
}

namespace tandivo {

class ScreenHeader;

class MyWebViewViewController : public platform::ui::ViewController {
public:
    MyWebViewViewController(std::string url, std::string title);

    // Whether the page would load address: an address with the scheme http or https (any letter case).
    static bool isLoadableAddress(const std::string& address);

    void onClick_back();

    std::shared_ptr<platform::ui::WebView> webViewNew() const { return webViewNew_; }
    std::shared_ptr<platform::ui::WebView> webViewOld() const { return webViewOld_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::string url_;
    std::string title_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::WebView> webViewNew_;
    std::shared_ptr<platform::ui::WebView> webViewOld_;
};

}  // namespace tandivo
