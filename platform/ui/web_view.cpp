#include "platform/ui/web_view.h"

#include <cctype>

#include "platform/runtime/device.h"

namespace platform::ui {

WebView::WebView() { setBackgroundColor(Color::white()); }

bool WebView::isAddress(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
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

bool WebView::load(const std::string& address) {
    assertMainQueue("WebView::load");
    if (!isAddress(address)) return false;
    loaded_.push_back(address);
    loading_ = true;
    if (auto d = delegate_.lock()) d->didStartLoad(*this, address);
    return true;
}

std::optional<std::string> WebView::currentAddress() const {
    if (loaded_.empty()) return std::nullopt;
    return loaded_.back();
}

void WebView::finishLoading() {
    assertMainQueue("WebView::finishLoading");
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate_.lock()) d->didFinishLoad(*this);
}

void WebView::failLoading(const Error& error) {
    assertMainQueue("WebView::failLoading");
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate_.lock()) d->didFailLoad(*this, error);
}

std::string WebView::dumpDetails() const {
    auto address = currentAddress();
    return address ? " \"" + *address + "\"" + (loading_ ? " loading" : "") : " empty";
}

}  // namespace platform::ui
