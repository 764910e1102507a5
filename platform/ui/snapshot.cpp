/*
 * Draws view trees onto a Canvas and hands back the picture. Every route ends in drawTree, which
 * saves and restores the canvas around each view, so that opacity, offset and clip reach a view's
 * descendants but not its siblings. Given a DrawnScene, it also records each view just before its
 * content is drawn, and the text observer files every text under the view recorded last. Only
 * renderScreen brings the layout up to date first; the other calls draw the views with the frames
 * they have.
 */
#include "platform/ui/snapshot.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/files.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"
#include "platform/ui/drawn_scene.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

// The blur is drawn as rings fading outwards from the offset shape, each a step of the radius.
void drawShadow(Canvas& canvas, const Shadow& shadow, Rect box, double cornerRadius) {
    if (shadow.opacity <= 0) return;
    const Rect shape{box.minX() + shadow.offset.x, box.minY() + shadow.offset.y, box.width(), box.height()};
    const int steps = std::max(1, static_cast<int>(std::ceil(shadow.radius)));
    // The rings overlap, so each gets an equal part of the opacity. With radius 4, opacity 0.4 and
    // an opaque colour, four rings of 0.1 grow by 4, 3, 2 and 1: all four stack next to the shape
    // and only one reaches the outer edge.
    const double alpha = shadow.color.a * std::min(1.0, shadow.opacity) / steps;
    for (int i = steps; i >= 1; --i) {
        const double grow = shadow.radius * i / steps;
        const Rect ring{shape.minX() - grow, shape.minY() - grow, shape.width() + 2 * grow, shape.height() + 2 * grow};
        canvas.fillRect(ring, shadow.color.withAlpha(alpha), cornerRadius + grow);
    }
    canvas.fillRect(shape, shadow.color.withAlpha(shadow.color.a * std::min(1.0, shadow.opacity)), cornerRadius);
}

// Notes each view as it is drawn; the canvas tells it the texts, which belong to the view drawn last.
void noteView(Canvas& canvas, DrawnScene* drawn, const View& view) {
    if (!drawn) return;
    // drawTree has already moved the canvas to the view's corner, so this frame is in the
    // coordinates of the whole picture.
    const Rect frame{canvas.origin(), view.frame().size};
    drawn->views.push_back({view.shared_from_this(), frame, canvas.clipBounds(),
                            view.backgroundColor().a * canvas.alpha()});
}

void drawTree(Canvas& canvas, const View& view, DrawnScene* drawn) {
    // Leaves out the whole subtree, whatever the subviews' own settings are.
    if (view.hidden() || view.alpha() < View::kInvisibleAlpha) return;
    const Rect box{0, 0, view.frame().width(), view.frame().height()};
    // The outer save holds the opacity, the inner one the clip and the content offset. The shadow
    // is drawn before the clip, which would cut it off at the box, and the border after the inner
    // restore, so that it lies over the subviews and does not scroll with them.
    canvas.save();
    canvas.multiplyAlpha(view.alpha());
    drawShadow(canvas, view.shadow(), box, view.cornerRadius());
    noteView(canvas, drawn, view);
    canvas.save();
    // Clipping cuts the view's own content too (a circular picture), not only its subviews.
    if (view.clipsToBounds()) canvas.clip(box, view.cornerRadius());
    view.draw(canvas);
    // The bounds origin is the scroll offset: with an origin of y 100, a subview at y 120 is drawn
    // at 20.
    canvas.translate(-view.bounds().origin.x, -view.bounds().origin.y);
    for (const auto& child : view.subviews()) {
        canvas.save();
        canvas.translate(child->frame().minX(), child->frame().minY());
        drawTree(canvas, *child, drawn);
        canvas.restore();
    }
    canvas.restore();
    if (view.borderWidth() > 0) canvas.strokeRect(box, view.borderColor(), view.borderWidth(), view.cornerRadius());
    canvas.restore();
}

}  // namespace

media::Image Snapshot::render(const View& view, double scale) {
    assertMainQueue("Snapshot::render");
    // The view's position in its superview plays no part; its top left corner is the picture's.
    Canvas canvas(view.frame().size, scale);
    drawTree(canvas, view, nullptr);
    return canvas.image();
}

std::shared_ptr<ImageView> Snapshot::snapshotView(const View& view) {
    assertMainQueue("Snapshot::snapshotView");
    auto shown = std::make_shared<ImageView>(render(view, Application::current().screen().scale));
    shown->setFrame(view.frame());
    return shown;
}

media::Image Snapshot::renderScreen(Application& application, DrawnScene* drawn) {
    assertMainQueue("Snapshot::renderScreen");
    const ScreenProfile& screen = application.screen();
    Canvas canvas({screen.width, screen.height}, screen.scale);
    if (drawn) {
        *drawn = DrawnScene{{0, 0, screen.width, screen.height}, {}, {}};
        canvas.setTextObserver([&canvas, drawn](const TextLayout& layout, const std::vector<TextRun>& runs,
                                                const std::vector<Rect>& lines) {
            std::string text;
            for (const TextRun& run : runs) text += run.text;
            // Relies on noteView running before view.draw: the last entry is then the view whose
            // text this is, and the list is not empty.
            drawn->texts.push_back({drawn->views.size() - 1, std::move(text), layout, lines, canvas.clipBounds()});
        });
    }
    for (const auto& window : application.windows()) {
        // Must come before the drawing, which reads the frames that layout sets.
        window->layoutIfNeeded();
        canvas.save();
        canvas.translate(window->frame().minX(), window->frame().minY());
        drawTree(canvas, *window, drawn);
        canvas.restore();
    }
    return canvas.image();
}

// An encoding error is passed on as it is; a write error is wrapped so that the message names the
// path.
OptionalError Snapshot::writePng(const media::Image& image, const std::filesystem::path& path) {
    auto png = image.encodePng(media::PngEffort::Fast);
    if (!png.ok()) return png.error;
    // Replaced whole: a walk or test ended midway leaves the earlier picture or the new one, never a torn file.
    if (auto error = writeFileAtomically(path, *png.value, 0644, Durability::Process)) {
        return Error{"platform.ui", 1, "cannot write the snapshot to " + path.string() + ": " + error->description};
    }
    return std::nullopt;
}

}  // namespace platform::ui
