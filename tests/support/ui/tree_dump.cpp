/*
 * Turns views into indented text by a depth-first walk that prints a parent before its children.
 * Both forms of of() feed the same walk, which takes each view's text from line() and adds the
 * indentation and newline itself.
 */
#include "tests/support/ui/tree_dump.h"

#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/number_text.h"

namespace tandivo::test {
namespace {

using platform::ui::View;

void dumpTree(const View& view, int depth, std::string& out) {
    // Returning before the children are visited drops them as well, so an opaque child of a
    // transparent parent is absent from the dump.
    if (view.hidden() || view.alpha() < View::kInvisibleAlpha) return;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + TreeDump::line(view) + "\n";
    for (const auto& child : view.subviews()) dumpTree(*child, depth + 1, out);
}

}  // namespace

std::string TreeDump::line(const View& view) {
    std::string text = view.kindName();
    if (auto owner = view.owningController()) text += " <" + owner->name() + ">";
    if (!view.identifier().empty()) text += " #" + view.identifier();
    const std::string shown = view.displayedText();
    if (!shown.empty()) text += " \"" + shown + "\"";
    text += view.dumpDetails();
    const auto f = view.frame();
    text += " (" + numberText(f.minX()) + "," + numberText(f.minY()) + "," + numberText(f.width()) + "," +
            numberText(f.height()) + ")";
    return text;
}

std::string TreeDump::of(const View& view) {
    std::string out;
    dumpTree(view, 0, out);
    return out;
}

std::string TreeDump::of(platform::ui::Application& application) {
    std::string out;
    for (const auto& window : application.windows()) {
        out += "Window level " + std::to_string(window->level()) + "\n";
        // Depth 1 puts the window's children two spaces in, under their heading.
        for (const auto& child : window->subviews()) dumpTree(*child, 1, out);
    }
    return out;
}

}  // namespace tandivo::test
