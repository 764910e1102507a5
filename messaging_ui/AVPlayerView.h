#pragma once
// A view that shows a player: its layer holds the player whose picture it draws. Made with a zero frame
// for whoever places it (only a developer screen of the live video work does). Main queue only.
#include <memory>

#include "platform/ui/player_view_controller.h"
#include "platform/ui/view.h"

namespace tandivo {

class AVPlayerView : public platform::ui::View {
public:
    // The view's backing layer.
    struct PlayerLayer {
        std::shared_ptr<platform::ui::PlayerViewController> player;
    };

    // initWithPlayer:
    explicit AVPlayerView(std::shared_ptr<platform::ui::PlayerViewController> player) : layer_{std::move(player)} {}

    const PlayerLayer& playerLayer() const { return layer_; }
    std::string kindName() const override { return "AVPlayerView"; }

private:
    PlayerLayer layer_;
};

}  // namespace tandivo
