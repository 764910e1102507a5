#pragma once
// A linear gradient from a start colour at the top to an end colour at the bottom, filling its bounds: the
// lowest layer of a view's background. Main queue only.
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class GradientView : public View {
public:
    GradientView(Rect frame, Color start, Color end);

    Color startColor() const { return start_; }
    Color endColor() const { return end_; }

    std::string kindName() const override { return "GradientView"; }
    void draw(Canvas& canvas) const override;

private:
    Color start_;
    Color end_;
};

}  // namespace platform::ui
