/*
 * Keeps builders for screens and views under their names and carries out the segues between
 * screens. A segue is found by the source's scene identifier and its own name, its destination is
 * built by instantiate, and the new screen then goes onto a stack, over the source or inside it.
 * instantiate marks each screen with this catalog and its scene identifier, the key later segues
 * are looked up by. Registering a name again replaces the earlier entry.
 */
#include "platform/ui/scene_catalog.h"

#include "platform/foundation/log.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

void SceneCatalog::addScene(std::string identifier, SceneBuilder build) {
    scenes_[std::move(identifier)] = std::move(build);
}

void SceneCatalog::addNavigationScene(std::string identifier, std::string rootScene) {
    // The block holds a plain this: a shared pointer kept in scenes_ would make the catalog own
    // itself. rootScene is looked up only when the stack is built, so it may be registered after
    // this call.
    addScene(std::move(identifier), [this, rootScene = std::move(rootScene)]() -> std::shared_ptr<ViewController> {
        auto root = instantiate(rootScene);
        if (!root) return nullptr;
        return ViewController::create<NavigationController>(root);
    });
}

void SceneCatalog::addSegue(std::string sourceScene, std::string identifier, std::string destinationScene,
                            Segue::Kind kind) {
    segues_[{std::move(sourceScene), std::move(identifier)}] = {std::move(destinationScene), kind};
}

void SceneCatalog::addView(std::string name, ViewBuilder build) { views_[std::move(name)] = std::move(build); }

std::shared_ptr<ViewController> SceneCatalog::instantiate(const std::string& identifier) {
    const auto found = scenes_.find(identifier);
    if (found == scenes_.end()) {
        systemLog("SceneCatalog: refused an unknown scene \"" + identifier + "\"");
        return nullptr;
    }
    auto made = found->second();
    if (!made) return nullptr;
    // Needs a catalog held by a shared_ptr, as make() gives; otherwise shared_from_this throws.
    made->catalog_ = shared_from_this();
    made->sceneIdentifier_ = identifier;
    return made;
}

std::shared_ptr<View> SceneCatalog::makeView(const std::string& name, OutletOwner& owner) const {
    const auto found = views_.find(name);
    if (found == views_.end()) {
        systemLog("SceneCatalog: refused an unknown view \"" + name + "\"");
        return nullptr;
    }
    return found->second(owner);
}

bool SceneCatalog::performSegue(ViewController& source, const std::string& identifier, const std::any& sender) {
    const auto found = segues_.find({source.sceneIdentifier(), identifier});
    if (found == segues_.end()) {
        systemLog("SceneCatalog: refused an unknown segue \"" + identifier + "\" from " + source.name());
        return false;
    }
    const Segue::Kind kind = found->second.kind;
    auto navigation = source.navigationController();
    // Tested before the destination is built, so a refused push makes no screen and does not reach
    // prepareForSegue.
    if (kind == Segue::Kind::Push && !navigation) {
        systemLog("SceneCatalog: refused the push segue \"" + identifier + "\": " + source.name() +
                  " is on no navigation stack");
        return false;
    }
    auto destination = instantiate(found->second.destination);
    if (!destination) return false;
    // Runs before the destination is shown and before its view is asked for here, so the source
    // can hand over data first.
    source.prepareForSegue({identifier, kind, source.shared_from_this(), destination}, sender);
    switch (kind) {
        case Segue::Kind::Push:
            navigation->push(destination, true);
            break;
        case Segue::Kind::Modal:
            source.present(destination, true);
            break;
        case Segue::Kind::Embed: {
            source.addChild(destination);
            auto container = source.view();
            auto child = destination->view();
            child->setFrame(container->bounds());
            container->addSubview(child);
            // A source already on show will not pass its own appearance on to a child added now,
            // so the child gets both calls here.
            if (source.appearanceState() == ViewController::Appearance::Appeared) {
                destination->beginAppearance(true, false);
                destination->endAppearance();
            }
            break;
        }
    }
    return true;
}

}  // namespace platform::ui
