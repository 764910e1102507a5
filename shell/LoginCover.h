#pragma once
// Puts a new log-in screen (at the root of its own navigation stack, full screen) over a root screen, so
// that a member who logged out, or whose build became too old, is never left inside. What the root
// presents already is closed first, unless it is a log-in stack, which then stays as it is. Stateless;
// main queue only.
#include <nlohmann/json_fwd.hpp>

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class LoginCover {
public:
    LoginCover() = delete;

    // With force unset and a member logged in, nothing happens; every caller forces.
    static void showLoginScreen(platform::ui::ViewController& root, bool force);
    // A published minimum version above this build's covers the root; anything else (maintenance
    // included) waits for the next log-in.
    static void checkVersion(platform::ui::ViewController& root, const nlohmann::json& minimumVersion);
};

}  // namespace tandivo
