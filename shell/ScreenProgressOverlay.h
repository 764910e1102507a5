#pragma once
// The progress overlay every screen of the application carries: the toolkit's, which the PDF document
// viewer carries too.
#include "platform/ui/screen_progress_overlay.h"

namespace tandivo {

using platform::ui::ScreenProgressOverlay;

}  // namespace tandivo
