/*
 * Shows one web address under a drawn header with a back button. viewDidLoad builds the header and
 * two web views and loads the address only if isLoadableAddress accepts it; the hidden webViewOld_
 * is given no address here. Each layout pass gives the header the top strip and both web views the
 * same frame below it.
 */
#include "shell/MyWebViewViewController.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/log.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/web_view.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

MyWebViewViewController::MyWebViewViewController(std::string url, std::string title)
    : url_(std::move(url)), title_(std::move(title)) {}

bool MyWebViewViewController::isLoadableAddress(const std::string& address) {
    if (!platform::ui::WebView::isAddress(address)) return false;
    // The text before the first colon, lowered next so that "HTTPS" compares equal to "https".
    std::string scheme = address.substr(0, address.find(':'));
    // std::tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return scheme == "http" || scheme == "https";
}

void MyWebViewViewController::viewDidLoad() {
    auto root = view();
    // The back button belongs to this screen through the header; a strong pointer in its action
    // would form a cycle and keep the screen alive.
    std::weak_ptr<MyWebViewViewController> weak = std::static_pointer_cast<MyWebViewViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("titlePage");
    header_->titleLabel()->setText(title_);
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    webViewOld_ = std::make_shared<platform::ui::WebView>();
    webViewOld_->setIdentifier("webViewOld");
    webViewOld_->setHidden(true);
    webViewNew_ = std::make_shared<platform::ui::WebView>();
    webViewNew_->setIdentifier("webViewNew");
    // The page's own questions (new windows, script dialogs) get the platform's defaults.
    webViewNew_->setUIDelegate(weak);
    root->addSubview(header_);
    root->addSubview(webViewOld_);
    root->addSubview(webViewNew_);
    if (isLoadableAddress(url_)) {
        webViewNew_->load(url_);
    } else if (!url_.empty()) {
        // Reached for a non-empty address only; an empty one loads nothing too, but without a log
        // line.
        platform::systemLog("MyWebViewViewController: not an http or https address; nothing loads");
    }
}

void MyWebViewViewController::viewWillAppear(bool) { ScreenHeader::hideNavigationBar(*this); }

void MyWebViewViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect page = ScreenHeader::placeAtTop(*header_, view()->bounds());
    webViewOld_->setFrame(page);
    webViewNew_->setFrame(page);
}

void MyWebViewViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
