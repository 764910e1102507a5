#pragma once
// The little triangle that joins a popover to what it points at: it fills its bounds, its tip at the top
// middle (pointing up) or the bottom middle. Owned by the popover's view; main queue only.
#include "platform/ui/view.h"

namespace platform::ui {

class PopoverArrow : public View {
public:
    static constexpr double kWidth = 26;
    static constexpr double kHeight = 13;

    PopoverArrow(Color color, bool pointsUp) : color_(color), pointsUp_(pointsUp) {}

    bool pointsUp() const { return pointsUp_; }
    void setPointsUp(bool up) { pointsUp_ = up; }
    std::string kindName() const override { return "PopoverArrow"; }
    std::string dumpDetails() const override { return pointsUp_ ? " up" : " down"; }
    void draw(Canvas& canvas) const override;

private:
    Color color_;
    bool pointsUp_;
};

}  // namespace platform::ui
