/*
 * Puts a web view above a bottom bar with Back and Reload, and lets the right navigation item
 * follow the state of the load. viewDidLoad builds every control and then calls initialize, which
 * either refuses the address or sends the first request. From there the web view's callbacks drive
 * the screen, swapping the right item between spinner, reload and share. Share opens a sheet whose
 * choice comes back by index and acts on the address the web view holds at that moment.
 */
#include "chat_engine_ui/ChatMiniBrowserVC.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatValues.h"
#include "chat_engine_ui/ChatWebAddress.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/crypto.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/indexed_alert.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/web_view.h"

namespace tandivo::chat {
namespace {

constexpr double kToolBarHeight = 44;
constexpr double kIndicatorSide = 20;
// These follow the order of the titles in showActionSheet, so reordering one means reordering the
// other.
constexpr int kCopyIndex = 0;
constexpr int kOpenIndex = 1;
constexpr int kCancelIndex = 2;

}  // namespace

// Needs the screen to be owned by a shared_ptr already, since shared_from_this depends on it.
std::weak_ptr<ChatMiniBrowserVC> ChatMiniBrowserVC::weakSelf() {
    return std::static_pointer_cast<ChatMiniBrowserVC>(shared_from_this());
}

void ChatMiniBrowserVC::viewDidLoad() {
    const auto weak = weakSelf();
    auto root = view();
    webView_ = std::make_shared<platform::ui::WebView>();
    webView_->setIdentifier("webView");
    webView_->setDelegate(weak);
    root->addSubview(webView_);

    toolBar_ = std::make_shared<platform::ui::View>();
    toolBar_->setIdentifier("toolBar");
    toolBar_->setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    auto back = std::make_shared<platform::ui::Button>(ChatLocal::translate("Back"));
    back->setIdentifier("backPage");
    // The screen owns the bar and the bar its buttons, so a strong capture here would form a cycle
    // and keep the screen alive after closing.
    back->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->backPage();
    });
    auto reload = std::make_shared<platform::ui::Button>(ChatLocal::translate("Reload"));
    reload->setIdentifier("reloadPage");
    reload->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->reloadPage();
    });
    // The order of adding matters: viewDidLayoutSubviews places the buttons by their index, Back
    // first.
    toolBar_->addSubview(back);
    toolBar_->addSubview(reload);
    root->addSubview(toolBar_);

    navigationItem().setLeftItem({.title = ChatLocal::translate("Close"), .identifier = "closeButton", .action = [weak] {
                                      if (auto self = weak.lock()) self->actionCloseView();
                                  }});
    refreshButton_ = {.title = ChatLocal::translate("Reload"), .identifier = "refreshButton", .action = [weak] {
                          if (auto self = weak.lock()) self->reloadPage();
                      }};
    forwardButton_ = {.title = ChatLocal::translate("Share"), .identifier = "forwardButton", .action = [weak] {
                          if (auto self = weak.lock()) self->forwardLink();
                      }};
    indicator_ = std::make_shared<platform::ui::ActivityIndicator>();
    indicator_->setFrame({0, 0, kIndicatorSide, kIndicatorSide});
    indicator_->setColor(platform::ui::Color::gray());
    indicatorItem_ = platform::ui::BarButtonItem::spinner(indicator_, "loadingIndicator");
    navigationItem().setRightItem(indicatorItem_);
    // Comes last because a refusal already uses the indicator and refreshButton_, and a load uses
    // webView_.
    initialize();
}

void ChatMiniBrowserVC::viewDidAppear(bool) {
    if (!refusedBeforeAppearing_) return;
    // Cleared before the alert shows, so coming back to this screen does not repeat it.
    refusedBeforeAppearing_ = false;
    showNetworkAlert();
}

void ChatMiniBrowserVC::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    // With bounds 320 by 480, the page gets a height of 436 and the bar starts at y 436.
    webView_->setFrame({0, 0, bounds.width(), bounds.height() - kToolBarHeight});
    toolBar_->setFrame({0, bounds.height() - kToolBarHeight, bounds.width(), kToolBarHeight});
    const auto& buttons = toolBar_->subviews();
    // Back spans x 8 to 100 and Reload 108 to 200, which leaves a gap of 8.
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->setFrame({8 + 100.0 * static_cast<double>(i), 0, 92, kToolBarHeight});
}

void ChatMiniBrowserVC::initialize() {
    // Trimmed in place, so the check, the log and the request all use the same text.
    urlPage = trimmedText(urlPage);
    if (titlePage) setTitle(*titlePage);
    if (!ChatWebAddress::isOpenable(urlPage)) {
        platform::systemLog(platform::format("ChatMiniBrowserVC: refused to open %@: not a web address", {urlPage}));
        indicator_->stopAnimating();
        navigationItem().setRightItem(refreshButton_);
        // Called from viewDidLoad the screen is normally not in a window yet, so the alert waits
        // for viewDidAppear.
        if (isInWindow()) showNetworkAlert();
        else refusedBeforeAppearing_ = true;
        return;
    }
    platform::ui::WebRequest request{urlPage, {}};
    // Both must be filled in; with either one empty the request goes out without the header.
    if (!username.empty() && !password.empty()) {
        if (ChatWebAddress::isSecure(urlPage)) {
            // For example, "user" and "pass" join to "user:pass" and give the header "Basic
            // dXNlcjpwYXNz".
            const std::string pair = platform::format("%@:%@", {username, password});
            request.headers["Authorization"] =
                platform::format("Basic %@", {platform::media::crypto::base64Encode(platform::bytesOf(pair))});
        } else {
            // Basic credentials travel in the clear over plain http.
            platform::systemLog("ChatMiniBrowserVC: credentials held back from an address that is not https");
        }
    }
    // Also reached when credentials were held back: the page is still requested, only without
    // them.
    webView_->load(request);
}

void ChatMiniBrowserVC::didStartLoad(platform::ui::WebView&, const std::string&) {
    navigationItem().setRightItem(indicatorItem_);
    indicator_->startAnimating();
}

void ChatMiniBrowserVC::didFinishLoad(platform::ui::WebView&) {
    indicator_->stopAnimating();
    // Sharing is offered only once a load finishes; a new start puts the spinner back.
    navigationItem().setRightItem(forwardButton_);
}

void ChatMiniBrowserVC::didFailLoad(platform::ui::WebView&, const platform::Error& error) {
    // The error's own text goes to the log only; the member sees the general network message.
    platform::systemLog(platform::format("ChatMiniBrowserVC: load failed: %@", {error.text()}));
    indicator_->stopAnimating();
    navigationItem().setRightItem(refreshButton_);
    showNetworkAlert();
}

void ChatMiniBrowserVC::showNetworkAlert() {
    // No delegate is set, so tapping OK never reaches clickedButtonAtIndex. The alert shares
    // alert_ with the action sheet, and each new one replaces the last.
    alert_ = std::make_shared<platform::ui::IndexedAlert>(
        platform::ui::AlertController::Style::Alert, platform::localizedString("Network Error Title"),
        platform::localizedString("Network Error Message"), std::vector<std::string>{platform::localizedString("OK")});
    alert_->showIn(*this);
}

void ChatMiniBrowserVC::actionCloseView() { dismiss(true); }

void ChatMiniBrowserVC::forwardLink() { showActionSheet(); }

void ChatMiniBrowserVC::reloadPage() { webView_->reload(); }

void ChatMiniBrowserVC::backPage() { webView_->goBack(); }

void ChatMiniBrowserVC::showActionSheet() {
    alert_ = std::make_shared<platform::ui::IndexedAlert>(
        platform::ui::AlertController::Style::ActionSheet, webView_->currentAddress().value_or(""), "",
        std::vector<std::string>{platform::localizedString("Copia URL"), platform::localizedString("Open in Safari"),
                                 platform::localizedString("Cancel")},
        kCancelIndex);
    alert_->setDelegate(weakSelf());
    platform::ui::PopoverAnchor anchor;
    // Where the sheet appears as a popover, it points at the share button.
    anchor.setBarButtonItem(forwardButton_);
    alert_->showIn(*this, anchor);
}

void ChatMiniBrowserVC::clickedButtonAtIndex(platform::ui::IndexedAlert&, int index) {
    // Read again at the tap, so it can differ from the sheet's title if the page has moved on
    // meanwhile. Cancel matches neither branch and does nothing.
    const std::string address = webView_->currentAddress().value_or("");
    if (index == kCopyIndex) {
        platform::ui::Pasteboard::general().setString(address);
    } else if (index == kOpenIndex) {
        // Checked again because links and redirects may have led away from the address that
        // initialize accepted.
        if (ChatWebAddress::isOpenable(address)) platform::ui::Application::current().openURL(address);
    }
}

}  // namespace tandivo::chat
