#pragma once
// Draws views as a person would see them, into a picture or a PNG file: every visible view, back to
// front, with its background, content, clipping, opacity and border. Kept out of the ordinary test path;
// tests and tools ask for it. Main queue only.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace platform::ui {

class Application;
struct DrawnScene;
class ImageView;
class View;

class Snapshot {
public:
    // view and everything visible inside it, at scale pixels per point.
    static media::Image render(const View& view, double scale);
    // Every visible window of the application, bottom to top, at the screen's scale; with drawn, also what
    // was drawn where (drawn is replaced).
    static media::Image renderScreen(Application& application, DrawnScene* drawn = nullptr);
    // A view showing view as it looks now, at the screen's scale, in view's frame; it does not follow
    // later changes (a stand-in while the real view moves).
    static std::shared_ptr<ImageView> snapshotView(const View& view);
    static OptionalError writePng(const media::Image& image, const std::filesystem::path& path);
};

}  // namespace platform::ui
