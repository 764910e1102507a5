#pragma once
// What the chat base keeps for each item of its list: the kind of cell that shows it, the width it was
// computed for and the height it needs. A screen's layout is made and computed off the main queue (on the
// screen's layout queue) and handed to the main queue, where the chat base keeps it and applies it to the
// cell showing its item; the base may give it a new width and call calculateLayout again, so
// calculateLayout recomputes everything from the current fields. Not thread-safe: one queue at a time.
#include <string>

namespace platform::ui {

class ChatCellLayout {
public:
    virtual ~ChatCellLayout() = default;

    // The cell kind to dequeue for this item.
    virtual std::string reuseIdentifier() const = 0;
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    // The item's height as last computed; 0 when there is nothing to show.
    double height() const { return height_; }
    virtual void calculateLayout() = 0;

protected:
    void setHeight(double height) { height_ = height; }

private:
    double width_ = 0;
    double height_ = 0;
};

}  // namespace platform::ui
