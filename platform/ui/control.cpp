/*
 * Keeps a control's flags and its list of event actions, and turns a tap into tapped() followed by
 * the TouchUpInside actions. Both ways of adding an action end in the same list, which sendActions
 * walks in insertion order. An entry whose owner has expired is skipped there but stays listed, so
 * actionCount still counts it.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/runtime/device.h"

namespace platform::ui {

void Control::setEnabled(bool enabled) {
    assertMainQueue("Control::setEnabled");
    enabled_ = enabled;
}

void Control::setSelected(bool selected) {
    assertMainQueue("Control::setSelected");
    selected_ = selected;
}

ControlState Control::state() const {
    // Disabled wins: a control that is both disabled and selected reports Disabled.
    if (!enabled_) return ControlState::Disabled;
    return selected_ ? ControlState::Selected : ControlState::Normal;
}

void Control::addEntry(ControlEvent event, std::weak_ptr<const void> owner, std::function<void()> action) {
    assertMainQueue("Control::addTarget");
    if (!action) return;
    entries_.push_back({event, true, std::move(owner), std::move(action)});
}

void Control::addAction(ControlEvent event, std::function<void()> action, std::weak_ptr<const void> owner) {
    assertMainQueue("Control::addAction");
    if (!action) return;
    // An empty weak_ptr means "no owner": tell it apart from one that expired.
    const bool owned = owner.owner_before(std::weak_ptr<const void>{}) || std::weak_ptr<const void>{}.owner_before(owner);
    entries_.push_back({event, owned, std::move(owner), std::move(action)});
}

size_t Control::actionCount(ControlEvent event) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.event == event; }));
}

void Control::sendActions(ControlEvent event) {
    assertMainQueue("Control::sendActions");
    // Keeps the control alive if an action drops the last outside reference to it.
    auto self = shared_from_this();
    // Walks a copy, so an action may add or clear entries without invalidating the loop; an entry
    // added meanwhile waits for the next send.
    for (const Entry& entry : std::vector(entries_)) {
        if (entry.event != event || (entry.owned && entry.owner.expired())) continue;
        entry.action();
    }
}

bool Control::handleTap(Point) {
    if (!enabled_) return true;
    tapped();
    sendActions(ControlEvent::TouchUpInside);
    return true;
}

std::string Control::dumpDetails() const { return enabled_ ? (selected_ ? " selected" : "") : " disabled"; }

}  // namespace platform::ui
