/*
 * Decides whether a log-in stack must be put over a root, and gets whatever is in the way
 * dismissed first. The version check feeds the same path with force set, so it covers the root
 * even while a member is logged in. Repeated calls are harmless once a log-in stack is up.
 */
#include "shell/LoginCover.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "core/MyTandivo.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "shell/MyLoginViewController.h"
#include "shell/VersionGate.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

// Looks at the bottom of the stack, not its top, so a log-in that has pushed further screens still
// counts. A null or empty stack answers false before front() is reached.
bool isLoginStack(const std::shared_ptr<ViewController>& presented) {
    const auto stack = std::dynamic_pointer_cast<NavigationController>(presented);
    return stack && !stack->viewControllers().empty() &&
           std::dynamic_pointer_cast<MyLoginViewController>(stack->viewControllers().front()) != nullptr;
}

void presentLogin(ViewController& root) {
    auto login = ViewController::create<MyLoginViewController>();
    auto stack = ViewController::create<NavigationController>(login);
    stack->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
    root.present(stack, true);
}

}  // namespace

void LoginCover::showLoginScreen(ViewController& root, bool force) {
    platform::assertMainQueue("LoginCover::showLoginScreen");
    if (!force && MyTandivo::loginManager().isUserLogged()) return;
    const auto presented = root.presentedViewController();
    if (isLoginStack(presented)) return;
    if (!presented) return presentLogin(root);
    // A sheet or a viewer is up: a second presentation would be refused and leave the member inside.
    std::weak_ptr<ViewController> weakRoot = root.shared_from_this();
    root.dismiss(false, [weakRoot] {
        // Checked again because another screen, perhaps a log-in from a second call, may have been
        // presented by the time the dismissal completes.
        if (auto shown = weakRoot.lock(); shown && !shown->presentedViewController()) presentLogin(*shown);
    });
}

void LoginCover::checkVersion(ViewController& root, const nlohmann::json& minimumVersion) {
    if (VersionGate::outcomeOf(minimumVersion) == VersionGate::Outcome::TooOld) showLoginScreen(root, true);
}

}  // namespace tandivo
