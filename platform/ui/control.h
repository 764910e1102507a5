#pragma once
// A view that turns taps and edits into actions: enabled and selected state, and target-action pairs per
// event. Targets are held weakly: an action whose target is gone is skipped. Main queue only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

enum class ControlEvent { TouchUpInside, ValueChanged, EditingDidBegin, EditingChanged, EditingDidEnd, EditingDidEndOnExit };
enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public View {
public:
    using View::View;
    Control* asControl() override { return this; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    ControlState state() const;

    // Calls (target->*action)() on event while target lives.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(), ControlEvent event) {
        std::weak_ptr<T> weak = target;
        addEntry(event, weak, [weak, action] {
            if (auto strong = weak.lock()) ((*strong).*action)();
        });
    }
    // Calls action on event while owner lives (an empty owner: always). Capture the screen weakly.
    void addAction(ControlEvent event, std::function<void()> action, std::weak_ptr<const void> owner = {});
    void removeAllActions() { entries_.clear(); }
    size_t actionCount(ControlEvent event) const;

    // Runs the live actions of event, in the order they were added.
    void sendActions(ControlEvent event);

    // A tap on an enabled control sends TouchUpInside (after tapped()); a disabled control swallows it.
    bool handleTap(Point point) override;
    std::string dumpDetails() const override;

protected:
    // What a tap does before the TouchUpInside actions (a switch flips, a field takes focus).
    virtual void tapped() {}

private:
    struct Entry {
        ControlEvent event;
        bool owned;
        std::weak_ptr<const void> owner;
        std::function<void()> action;
    };
    void addEntry(ControlEvent event, std::weak_ptr<const void> owner, std::function<void()> action);

    std::vector<Entry> entries_;
    bool enabled_ = true;
    bool selected_ = false;
};

}  // namespace platform::ui
