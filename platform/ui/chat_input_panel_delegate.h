#pragma once
// What a chat input panel tells the chat base that placed it (and the screen built on that base). Held
// weakly; main queue.
#include <cstdint>

namespace platform::ui {

class ChatInputPanel;

class ChatInputPanelDelegate {
public:
    virtual ~ChatInputPanelDelegate() = default;
    // The panel takes height (its frame already has it), moving over durationMs on curve; the chat base
    // re-lays its list for it.
    virtual void inputPanelHeightWillChange(ChatInputPanel& /*panel*/, double /*height*/, int64_t /*durationMs*/,
                                            int /*curve*/) {}
};

}  // namespace platform::ui
