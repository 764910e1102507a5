#pragma once
// What the factory's modal pickers share: the one completion their flow ends with, called once after the
// picker has been dismissed, with what was picked (or nothing) and whether the flow was cancelled. A base
// of the picker screens; main queue only.
#include <functional>
#include <optional>

namespace tandivo::chat {

template <class Picked>
class ChatModalFlow {
public:
    using Completion = std::function<void(const std::optional<Picked>& picked, bool canceled)>;
    virtual ~ChatModalFlow() = default;

    Completion completionCallback;
};

}  // namespace tandivo::chat
