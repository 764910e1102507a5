// The robot's rich-text steps: tapping highlights and links where they are drawn, and the text size.
#include <optional>

#include "platform/runtime/device.h"
#include "platform/ui/rich_label.h"
#include "platform/ui/text_highlight.h"
#include "platform/ui/text_view.h"
#include "tests/support/ui/ui_robot.h"

namespace tandivo::test {

using namespace platform::ui;


// The label's layout is read inside onMain and only the resulting point leaves it. The tap comes
// after, because tapAt runs as the main queue by itself. No layout, no highlight at the index or
// no rectangle for the character all leave point empty and end in the same failure.
bool UiRobot::tapHighlight(const std::shared_ptr<RichLabel>& label, size_t characterIndex) {
    if (!label) return fail("no label to tap a highlight of");
    std::optional<Point> point;
    onMain([&] {
        const auto& layout = label->textLayout();
        if (!layout || !layout->text().highlightAt(characterIndex)) return;
        if (const auto rect = layout->characterRect(characterIndex)) {
            // The rectangle is in the layout's coordinates, while tapAt wants the label's bounds.
            // A character spanning x 10 to 18 in a layout whose origin is at x 4 is tapped at x 18
            // (14 + 4).
            const Point origin = label->layoutOrigin();
            point = rect->offsetBy(origin.x, origin.y).center();
        }
    });
    if (!point) return fail("no highlighted character " + std::to_string(characterIndex) + " shows\n" + dump());
    return tapAt(label, *point);
}

bool UiRobot::tapLink(const std::shared_ptr<TextView>& view, const std::string& address) {
    if (!view) return fail("no text view to tap a link in");
    std::optional<Point> point;
    onMain([&] {
        for (const DetectedLink& link : view->links()) {
            if (link.address != address) continue;
            // The link's first character is the target, so a link broken over two lines is still
            // hit on its text. Only the first link with this address is tried, even when its
            // character has no rectangle.
            if (const auto rect = view->characterRect(link.range.location)) point = rect->center();
            break;
        }
    });
    if (!point) return fail("no link " + address + " shows\n" + dump());
    return tapAt(view, *point);
}

void UiRobot::changeTextSize(TextSizeCategory category) {
    onMain([&] { device_.shared<TextSizeSetting>().setCategory(category); });
    drain();
}

}  // namespace tandivo::test
