#pragma once
// The member button of the conversation screen's bar: a picture, 37 points square upright and 28 when the
// phone lies on its side. Main queue.
#include "platform/ui/button.h"

namespace tandivo {

class TGAvatarButton : public platform::ui::Button {
public:
    TGAvatarButton();

    void setAvatarImage(platform::media::Image image) { setImage(std::move(image)); }
    void regularLayout() { setFrame({0, 0, 37, 37}); }
    void compactLayout() { setFrame({0, 0, 28, 28}); }

    void traitCollectionDidChange(const platform::ui::TraitCollection& previous) override;
    std::string kindName() const override { return "TGAvatarButton"; }
};

}  // namespace tandivo
