#pragma once
// The in-app web page as a member sees it once its page came: the walk's pages are never fetched, so a step
// ends their loading itself. Main queue only.
#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

namespace tandivo::app {

// Ends the loading of the web page screen; a problem when screen is no web page screen.
std::string finishWebPageLoading(const std::shared_ptr<platform::ui::ViewController>& screen);

}  // namespace tandivo::app
