#pragma once
// The bar at the bottom of a chat base: made by the base at the container's bottom (kDefaultHeight high)
// and told, through its hooks, the room it has, the keyboard's height and how the keyboard moves. The
// base's own hooks keep the panel's height and sit it on the keyboard; a panel kind overrides them to
// re-lay its own views and, when its height changes, calls heightWillChange so the base re-lays its list.
// Owned by its chat base's view tree; main queue only.
#include <cstdint>
#include <memory>

#include "platform/ui/chat_input_panel_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {

class ChatInputPanel : public View {
public:
    static constexpr double kDefaultHeight = 45;

    explicit ChatInputPanel(Rect frame);

    std::shared_ptr<ChatInputPanelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatInputPanelDelegate> delegate) { delegate_ = std::move(delegate); }

    // The container is size and the keyboard covers keyboardHeight of its bottom; the keyboard moves over
    // durationMs (0: at once) on curve. Called whenever the keyboard or the container changes.
    virtual void sizeOrKeyboardChanged(Size size, double keyboardHeight, int64_t durationMs, int curve);
    // The container takes a new size (turning the Device), over durationMs.
    virtual void sizeChanged(Size size, double keyboardHeight, int64_t durationMs);
    // Stops text input in the panel (the keyboard goes).
    virtual void endInput(bool animated);

    std::string kindName() const override { return "ChatInputPanel"; }

protected:
    // Places the panel at the bottom of size, above the keyboard, at its current height.
    void placeAtBottom(Size size, double keyboardHeight, int64_t durationMs, int curve);
    // Tells the delegate the panel's new height, after its frame took it.
    void heightWillChange(double height, int64_t durationMs, int curve);

private:
    std::weak_ptr<ChatInputPanelDelegate> delegate_;
};

}  // namespace platform::ui
