#pragma once
// How much room styled text needs: its lines wrapped within maxSize (TextContainer::kUnbounded for no
// limit), cut where the height runs out, measured to the widest line and the lowest line's bottom and
// rounded out to whole points. No room (a side not positive, or not a number) needs none. Any queue.
#include "platform/ui/geometry.h"
#include "platform/ui/styled_text.h"

namespace platform::ui {

Size fittingSize(const StyledText& text, Size maxSize);

}  // namespace platform::ui
