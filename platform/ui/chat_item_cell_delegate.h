#pragma once
// What a chat item cell tells the screen that shows it (set by the chat base when it dequeues the cell).
// Held weakly; main queue.
#include <nlohmann/json_fwd.hpp>

namespace platform::ui {

class ChatItemCell;

class ChatItemCellDelegate {
public:
    virtual ~ChatItemCellDelegate() = default;
    // A link or highlight in the cell was tapped; userInfo is what the highlight carries.
    virtual void didTapLink(ChatItemCell& /*cell*/, const nlohmann::json& /*userInfo*/) {}
};

}  // namespace platform::ui
