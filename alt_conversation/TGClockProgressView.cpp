/*
 * Shows a single clock picture, 15 points square, at the view's top left corner.
 */
#include "alt_conversation/TGClockProgressView.h"

#include "shell/ImageResources.h"

namespace tandivo {

TGClockProgressView::TGClockProgressView()
    : indicator_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("TGClockGreenComplete.png"))) {
    indicator_->setFrame({0, 0, 15, 15});
    addSubview(indicator_);
}

}  // namespace tandivo
