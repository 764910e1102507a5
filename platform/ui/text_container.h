#pragma once
// The space a RichTextLayout fills: a size (kUnbounded, or infinity, for no limit on a side), an optional row limit and
// the line-position modifier that places its lines. Copies share the container's own copy of the modifier,
// which nothing changes. Plain value, any queue.
#include <limits>
#include <memory>

#include "platform/ui/geometry.h"
#include "platform/ui/line_position_modifier.h"

namespace platform::ui {

class TextContainer {
public:
    static constexpr double kUnbounded = std::numeric_limits<double>::max();

    explicit TextContainer(Size size = {kUnbounded, kUnbounded});

    Size size() const { return size_; }
    void setSize(Size size) { size_ = size; }
    // 0: no limit.
    int maximumNumberOfRows() const { return maximumNumberOfRows_; }
    void setMaximumNumberOfRows(int rows) { maximumNumberOfRows_ = rows; }
    // Keeps a copy of modifier (nullptr: lines stay stacked from the top).
    const LinePositionModifier* linePositionModifier() const { return modifier_.get(); }
    void setLinePositionModifier(const LinePositionModifier* modifier);

private:
    Size size_;
    int maximumNumberOfRows_ = 0;
    std::shared_ptr<const LinePositionModifier> modifier_;
};

}  // namespace platform::ui
