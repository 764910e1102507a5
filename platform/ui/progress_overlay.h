#pragma once
// The progress overlay: covers the whole view it is added to, shows a spinner and one line of text in a
// box in its middle and takes every touch while visible. It shows and hides at once or with a fade (the
// end state applies at once; the fade completes after its duration). Hiding leaves it on its view; the
// topmost one on a view can be found and taken off. Main queue only.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class ActivityIndicator;
class Label;

class ProgressOverlay : public View {
public:
    static constexpr int64_t kFadeMs = 300;

    ProgressOverlay();

    // A new overlay over view, shown (animated: with its fade).
    static std::shared_ptr<ProgressOverlay> showOn(View& view, bool animated);
    // The last-added overlay on view, hidden or not, or nullptr.
    static std::shared_ptr<ProgressOverlay> topmostOn(const View& view);
    // Hides and removes the topmost overlay of view; answers whether there was one.
    static bool hideTopmostOn(View& view, bool animated);

    void show(bool animated);
    void hide(bool animated);
    std::string text() const;
    void setText(std::string text);

    void layoutSubviews() override;
    std::string kindName() const override { return "ProgressOverlay"; }
    std::string displayedText() const override { return text(); }

private:
    std::shared_ptr<View> box_;
    std::shared_ptr<ActivityIndicator> spinner_;
    std::shared_ptr<Label> label_;
};

}  // namespace platform::ui
