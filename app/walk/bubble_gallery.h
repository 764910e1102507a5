#pragma once
// The screens walk's gallery of conversation bubbles: every bubble kind and delivery mark laid out and
// shown by the real layouts and cells at the phone widths 375 and 320, side by side, drawn into one
// picture that fits the phone's screen. Main queue of a Device with a member logged in.
#include <memory>

#include "platform/ui/view_controller.h"

namespace tandivo::app {

// The gallery's two columns as views; the outgoing bubbles are the logged member's.
std::shared_ptr<platform::ui::View> makeBubbleGallery();
// A screen showing the gallery's picture scaled to fit it.
std::shared_ptr<platform::ui::ViewController> makeBubbleGalleryScreen();

}  // namespace tandivo::app
