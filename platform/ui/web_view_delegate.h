#pragma once
// What a web view tells its delegate about loading. Held weakly; main queue.
#include <string>

#include "platform/foundation/error.h"

namespace platform::ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void didStartLoad(WebView&, const std::string& /*address*/) {}
    virtual void didFinishLoad(WebView&) {}
    virtual void didFailLoad(WebView&, const Error&) {}
};

}  // namespace platform::ui
