#pragma once
// Pull to refresh on a scroll view (a table): a pull past the top by kTriggerDistance while not refreshing
// begins refreshing and sends ValueChanged once; while refreshing a spinner shows above the first row (the
// scroll view's top inset grows by kHeight) until endRefreshing. beginRefreshing in code sends nothing.
// Owned by its scroll view; main queue only.
#include <memory>

#include "platform/ui/control.h"

namespace platform::ui {

class ActivityIndicator;
class ScrollView;

class RefreshControl : public Control {
public:
    static constexpr double kHeight = 60;
    static constexpr double kTriggerDistance = 80;

    RefreshControl();

    bool refreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();
    std::shared_ptr<ActivityIndicator> spinner() const { return spinner_; }

    std::string kindName() const override { return "RefreshControl"; }
    std::string dumpDetails() const override;

private:
    friend class ScrollView;
    // How far the finger has pulled the content past its top in the current drag.
    void userPulled(double distance);
    void placeIn(ScrollView& scrollView);
    ScrollView* scrollView() const;

    std::shared_ptr<ActivityIndicator> spinner_;
    bool refreshing_ = false;
};

}  // namespace platform::ui
