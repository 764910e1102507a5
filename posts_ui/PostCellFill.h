#pragma once
// The fill a reused post cell is on. A cell begins a fill each time it is given a post; answers that
// arrive later (the author, the picture, the conversation, the thumbnail, a like's write) come back on
// the main queue of the Device that asked and reach the cell only while it lives and shows the same fill,
// so a reused cell never shows another post's answer. A member of its cell; main queue only.
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/runtime/device.h"

namespace tandivo {

class PostCellFill {
public:
    // A new post for the cell: every answer asked for before is dropped.
    void begin() { ++generation_; }

    // A completion for a data manager: it hops to the main queue, then calls fn(cell, answer...) when cell
    // still lives and began no other fill since. The completion holds the cell weakly.
    template <class Cell, class Fn>
    auto later(const std::shared_ptr<Cell>& cell, Fn fn) const {
        return [weak = std::weak_ptr<Cell>(cell), generation = generation_, fn](const auto&... answer) {
            platform::Device::current().mainQueue().async(
                [weak, generation, fn, copied = std::make_tuple(std::decay_t<decltype(answer)>(answer)...)] {
                    const auto shown = weak.lock();
                    if (!shown || shown->fill().generation_ != generation) return;
                    std::apply([&](const auto&... values) { fn(*shown, values...); }, copied);
                });
        };
    }

private:
    uint64_t generation_ = 0;
};

}  // namespace tandivo
