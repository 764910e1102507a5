#pragma once
// A full-screen viewer over photo items, one at a time, on black with its captions under the picture.
// The item's image is shown, else its data decoded, else its placeholder; Done ("photoDone") dismisses
// the viewer. Presented modally by its caller; main queue only.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/photo_item.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class Button;
class ImageView;
class Label;

class PhotoViewerController : public ViewController {
public:
    explicit PhotoViewerController(std::vector<PhotoItem> items);

    const std::vector<PhotoItem>& items() const { return items_; }
    size_t currentIndex() const { return index_; }
    // Out-of-range indexes are ignored.
    void showPhoto(size_t index);
    // What the current item shows (nullopt when it has nothing to show).
    std::optional<media::Image> displayedImage() const;

    // The user's side, played by tests.
    void userTapsDone();

protected:
    void loadView() override;
    void layoutChildren() override;

private:
    void showCurrent();

    std::vector<PhotoItem> items_;
    size_t index_ = 0;
    std::shared_ptr<View> background_;
    std::shared_ptr<ImageView> photo_;
    std::shared_ptr<Label> counter_;
    std::vector<std::shared_ptr<Label>> captions_;  // title, summary, credit
};

}  // namespace platform::ui
