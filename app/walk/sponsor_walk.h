#pragma once
// The screens walk's sponsor part: member Bea on a phone of her own in the walk's World, started through
// the log-in start with the root of the stored mode (the side menu), on the sponsor page: its menu with
// and without the sponsor news, the administrators' badge rising as a post arrives, the sponsor news, the
// contacts with the mail composer and the site, and the utilities with their page and the "Nota 79"
// document (and the alert once the document is gone). Made on the walk's World before its steps run.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/walk/screens_walk_area.h"
#include "platform/ui/color.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace tandivo::app {

class SponsorWalk : public ScreensWalkArea {
public:
    explicit SponsorWalk(platform::World& world);
    ~SponsorWalk() override;
    SponsorWalk(const SponsorWalk&) = delete;
    SponsorWalk& operator=(const SponsorWalk&) = delete;

    // The sponsor section and posts, the document, and Bea registered and started with her root shown;
    // answers "" or the problem.
    std::string start() override;
    std::vector<ScreensWalkStep> steps() override;

private:
    struct Screens;

    // Writes below the environment root on the World side; answers "" or the problem.
    std::string write(const std::string& path, const nlohmann::json& value);
    // Opens the sponsor page's row and lets it settle.
    void openRow(int section, int row);

    platform::World& world_;
    std::shared_ptr<platform::Device> phone_;
    std::unique_ptr<Screens> screens_;
    platform::ui::Color tintBeforeMail_;
};

}  // namespace tandivo::app
