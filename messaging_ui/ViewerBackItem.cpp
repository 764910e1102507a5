/*
 * Builds the back item that viewers share, so they differ only in the action they pass.
 */
#include "messaging_ui/ViewerBackItem.h"

#include "platform/foundation/string_tables.h"

namespace tandivo {

platform::ui::BarButtonItem viewerBackItem(std::function<void()> action) {
    platform::ui::BarButtonItem back;
    back.title = platform::localizedString("strlocBack");
    // The key itself serves as identifier, so it stays the same whatever language the title is in.
    back.identifier = "strlocBack";
    back.style = platform::ui::BarButtonItem::Style::Plain;
    back.action = std::move(action);
    return back;
}

}  // namespace tandivo
