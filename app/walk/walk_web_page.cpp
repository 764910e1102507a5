/*
 * Ends loading on whichever of the screen's two web views exists and is still loading; a null
 * screen or one of another type gets the problem text.
 */
#include "app/walk/walk_web_page.h"

#include "platform/ui/web_view.h"
#include "shell/MyWebViewViewController.h"

namespace tandivo::app {

std::string finishWebPageLoading(const std::shared_ptr<platform::ui::ViewController>& screen) {
    const auto page = std::dynamic_pointer_cast<MyWebViewViewController>(screen);
    if (!page) return "no web page screen";
    for (const auto& web : {page->webViewNew(), page->webViewOld()}) {
        if (web && web->loading()) web->finishLoading();
    }
    return "";
}

}  // namespace tandivo::app
