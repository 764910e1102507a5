#pragma once
// A spinner: animating or not, hidden while stopped unless told otherwise. Grey unless told otherwise, so
// it shows on the light screens most lie on; one on a dark ground is given white. Main queue only.
#include "platform/ui/view.h"

namespace platform::ui {

class ActivityIndicator : public View {
public:
    ActivityIndicator();

    bool animating() const { return animating_; }
    void startAnimating();
    void stopAnimating();
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }

    Size sizeThatFits(Size) const override { return {37, 37}; }
    std::string kindName() const override { return "ActivityIndicator"; }
    std::string dumpDetails() const override { return animating_ ? " animating" : ""; }
    void draw(Canvas& canvas) const override;

private:
    bool animating_ = false;
    bool hidesWhenStopped_ = true;
    Color color_ = Color::gray();
};

}  // namespace platform::ui
