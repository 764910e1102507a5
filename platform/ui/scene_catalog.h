#pragma once
// The application's named screens, the segues declared between them and its named views. Screens made
// here know their scene, so performSegue on them finds the segues declared for it. Unknown names are
// refused with a log line and answer nothing. Shared by the screens it makes; main queue only.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/outlet_owner.h"
#include "platform/ui/segue.h"

namespace platform::ui {

class View;
class ViewController;

class SceneCatalog : public std::enable_shared_from_this<SceneCatalog> {
public:
    using SceneBuilder = std::function<std::shared_ptr<ViewController>()>;
    using ViewBuilder = std::function<std::shared_ptr<View>(OutletOwner& owner)>;

    static std::shared_ptr<SceneCatalog> make() { return std::make_shared<SceneCatalog>(); }

    void addScene(std::string identifier, SceneBuilder build);
    // A navigation stack whose first screen is the scene rootScene, made with it.
    void addNavigationScene(std::string identifier, std::string rootScene);
    void addSegue(std::string sourceScene, std::string identifier, std::string destinationScene, Segue::Kind kind);
    void addView(std::string name, ViewBuilder build);

    // A new screen of that scene, or nullptr (logged) when there is none.
    std::shared_ptr<ViewController> instantiate(const std::string& identifier);
    // A new view of that name whose outlets go to owner, or nullptr (logged) when there is none.
    std::shared_ptr<View> makeView(const std::string& name, OutletOwner& owner) const;

    // Makes the destination, lets source prepare it, then pushes, presents or embeds it. Answers false
    // (logged) for a segue not declared for source's scene, or a push from a screen on no stack.
    bool performSegue(ViewController& source, const std::string& identifier, const std::any& sender);

private:
    struct SegueEntry {
        std::string destination;
        Segue::Kind kind;
    };

    std::map<std::string, SceneBuilder> scenes_;
    std::map<std::pair<std::string, std::string>, SegueEntry> segues_;
    std::map<std::string, ViewBuilder> views_;
};

}  // namespace platform::ui
