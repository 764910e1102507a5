/*
 * Records page loads and keeps a back history without fetching anything. New pages, reloads and
 * steps back all go through start, which checks the address, logs the request, marks the view as
 * loading and tells the delegate. A load then stays open until finishLoading or failLoading closes
 * it, and a redirect counts only while it is open.
 */
#include "platform/ui/web_view.h"

#include <cctype>

#include "platform/runtime/device.h"

namespace platform::ui {

WebView::WebView() { setBackgroundColor(Color::white()); }

// Checks the form only: a letter, then letters, digits, "+", "-" or ".", a colon, and at least one
// more character, with no spaces or control characters. "mailto:x" passes, while "a:" and "/path"
// do not.
bool WebView::isAddress(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    // The cast matters because the cctype functions are undefined for negative char values.
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool WebView::load(const std::string& address) { return load(WebRequest{address, {}}); }

bool WebView::load(const WebRequest& request) {
    assertMainQueue("WebView::load");
    return start(request, true);
}

bool WebView::start(const WebRequest& request, bool newPage) {
    if (!isAddress(request.address)) return false;
    if (newPage) {
        if (!history_.empty()) {
            // A new page drops those after the current one: with three pages and position 1, two
            // are kept, position becomes 2 and the new page lands there.
            history_.resize(position_ + 1);
            ++position_;
        }
        history_.push_back(request);
    }
    loaded_.push_back(request.address);
    requests_.push_back(request);
    loading_ = true;
    // Told last, so the delegate already sees the new request as current and loading.
    if (auto d = delegate_.lock()) d->didStartLoad(*this, request.address);
    return true;
}

std::optional<WebRequest> WebView::currentRequest() const {
    if (history_.empty()) return std::nullopt;
    return history_[position_];
}

std::optional<std::string> WebView::currentAddress() const {
    auto request = currentRequest();
    if (!request) return std::nullopt;
    return request->address;
}

bool WebView::reload() {
    assertMainQueue("WebView::reload");
    auto request = currentRequest();
    // Passing false leaves the history alone; the load is still added to both logs.
    return request && start(*request, false);
}

bool WebView::goBack() {
    assertMainQueue("WebView::goBack");
    if (!canGoBack()) return false;
    --position_;
    return start(history_[position_], false);
}

void WebView::redirect(const std::string& address) {
    assertMainQueue("WebView::redirect");
    if (!loading_ || history_.empty() || !isAddress(address)) return;
    // Rewrites the entry in place, so its headers stay and going back never returns to the address
    // before the redirect.
    history_[position_].address = address;
}

bool WebView::followLink(const std::string& address) {
    assertMainQueue("WebView::followLink");
    // A link is the page's own navigation: it carries none of the first request's headers.
    return start(WebRequest{address, {}}, true);
}

void WebView::finishLoading() {
    assertMainQueue("WebView::finishLoading");
    if (!loading_) return;
    // Cleared before the delegate hears, so a load it starts in reply stays marked as loading.
    loading_ = false;
    if (auto d = delegate_.lock()) d->didFinishLoad(*this);
}

void WebView::failLoading(const Error& error) {
    assertMainQueue("WebView::failLoading");
    if (!loading_) return;
    // The history keeps the failed page, so reload can try it again.
    loading_ = false;
    if (auto d = delegate_.lock()) d->didFailLoad(*this, error);
}

std::string WebView::dumpDetails() const {
    auto address = currentAddress();
    return address ? " \"" + *address + "\"" + (loading_ ? " loading" : "") : " empty";
}

}  // namespace platform::ui
