// Segues and unwinds of a screen: the part of ViewController that scenes use.
#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene_catalog.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

bool ViewController::performSegue(const std::string& identifier, const std::any& sender) {
    assertMain("ViewController::performSegue");
    if (!catalog_) {
        systemLog("ViewController: refused the segue \"" + identifier + "\": " + name() + " was not made from a scene");
        return false;
    }
    // Held for the call: a segue may let this screen, and with it its hold on the catalog, go.
    auto catalog = catalog_;
    return catalog->performSegue(*this, identifier, sender);
}

void ViewController::addUnwindAction(std::string name, std::function<void(ViewController& source)> action) {
    unwindActions_[std::move(name)] = std::move(action);
}

namespace {

// The screens an unwind from source may reach, nearest first: those under it on its stack, then each
// presenter's visible screen and the screens under that one, and so on down the presenters.
std::vector<std::shared_ptr<ViewController>> unwindCandidates(const std::shared_ptr<ViewController>& source) {
    std::vector<std::shared_ptr<ViewController>> found;
    for (auto current = source; current;) {
        if (auto navigation = current->navigationController()) {
            const auto& stack = navigation->viewControllers();
            auto at = std::find(stack.rbegin(), stack.rend(), current);
            if (at != stack.rend()) found.insert(found.end(), std::next(at), stack.rend());
        }
        auto presenter = current->presentationContext()->presentingViewController();
        if (!presenter) break;
        auto navigation = std::dynamic_pointer_cast<NavigationController>(presenter);
        current = navigation && navigation->topViewController() ? navigation->topViewController() : presenter;
        found.push_back(current);
    }
    return found;
}

}  // namespace

bool ViewController::performUnwind(const std::string& action) {
    assertMain("ViewController::performUnwind");
    auto self = shared_from_this();
    for (const auto& candidate : unwindCandidates(self)) {
        const auto found = candidate->unwindActions_.find(action);
        if (found == candidate->unwindActions_.end()) continue;
        // The action may pop or dismiss the screen that holds it.
        auto run = found->second;
        auto keep = candidate;
        run(*this);
        return true;
    }
    systemLog("ViewController: nobody answered the unwind \"" + action + "\" from " + name());
    return false;
}

}  // namespace platform::ui
