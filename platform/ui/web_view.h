#pragma once
// A recording stand-in for a web page: it keeps every address it is asked to load (text that is not an
// absolute address loads nothing) and finishes or fails a load when the test, playing the network, says
// so. Main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "platform/ui/web_view_delegate.h"

namespace platform::ui {

class WebView : public View {
public:
    WebView();

    // Answers whether the text was an address and a load started.
    bool load(const std::string& address);
    const std::vector<std::string>& loadedAddresses() const { return loaded_; }
    std::optional<std::string> currentAddress() const;
    bool loading() const { return loading_; }

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Kept for the page's own questions (new windows, script dialogs), which this stand-in never asks.
    void setUIDelegate(std::weak_ptr<void> delegate) { uiDelegate_ = std::move(delegate); }

    // The network's side, played by tests.
    void finishLoading();
    void failLoading(const Error& error);

    static bool isAddress(const std::string& text);
    std::string kindName() const override { return "WebView"; }
    std::string dumpDetails() const override;
    // A panel that names the address shown (the page itself is not drawn).
    void draw(Canvas& canvas) const override;

private:
    std::vector<std::string> loaded_;
    bool loading_ = false;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::weak_ptr<void> uiDelegate_;
};

}  // namespace platform::ui
