/*
 * Shows a stock picture until another is set, and sizes the button by the vertical size class.
 */
#include "alt_conversation/TGAvatarButton.h"

#include "shell/ImageResources.h"

namespace tandivo {

TGAvatarButton::TGAvatarButton() : Button(Type::Custom) {
    setImage(ImageResources::imageNamed("TGUserInfo.png"));
    // Starts at the upright size; traitCollectionDidChange switches it later.
    regularLayout();
}

void TGAvatarButton::traitCollectionDidChange(const platform::ui::TraitCollection& previous) {
    Button::traitCollectionDidChange(previous);
    if (traitCollection().verticalSizeClass == platform::ui::SizeClass::Compact) {
        compactLayout();
    } else {
        regularLayout();
    }
}

}  // namespace tandivo
