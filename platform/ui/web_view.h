#pragma once
// A recording stand-in for a web page: it keeps every request it is asked to load (text that is not an
// absolute address loads nothing), a history to go back through, and finishes, fails, redirects or
// follows a link when the test, playing the network and the page, says so. Request headers never show in
// its dump. Main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "platform/ui/web_request.h"
#include "platform/ui/web_view_delegate.h"

namespace platform::ui {

class WebView : public View {
public:
    WebView();

    // Answers whether the text was an address and a load started.
    bool load(const std::string& address);
    bool load(const WebRequest& request);
    // Every address loaded, reloads and going back included, and the requests with their headers.
    const std::vector<std::string>& loadedAddresses() const { return loaded_; }
    const std::vector<WebRequest>& requests() const { return requests_; }
    // The page shown: the last request loaded, as redirects and followed links left it.
    std::optional<std::string> currentAddress() const;
    std::optional<WebRequest> currentRequest() const;
    bool loading() const { return loading_; }
    // Loads the current request again; answers whether there was one.
    bool reload();
    bool canGoBack() const { return position_ > 0; }
    // Loads the page before the current one; answers whether there was one.
    bool goBack();

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Kept for the page's own questions (new windows, script dialogs), which this stand-in never asks.
    void setUIDelegate(std::weak_ptr<void> delegate) { uiDelegate_ = std::move(delegate); }

    // The network's side, played by tests.
    void finishLoading();
    void failLoading(const Error& error);
    // The server answered the load in progress with a redirect: the current request now has address.
    void redirect(const std::string& address);
    // The user followed a link of the page: a new page after the current one.
    bool followLink(const std::string& address);

    static bool isAddress(const std::string& text);
    std::string kindName() const override { return "WebView"; }
    std::string dumpDetails() const override;
    // A panel that names the address shown (the page itself is not drawn).
    void draw(Canvas& canvas) const override;

private:
    // Loads request into the history at position (the pages after a new one are dropped).
    bool start(const WebRequest& request, bool newPage);

    std::vector<std::string> loaded_;
    std::vector<WebRequest> requests_;
    std::vector<WebRequest> history_;
    size_t position_ = 0;
    bool loading_ = false;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::weak_ptr<void> uiDelegate_;
};

}  // namespace platform::ui
