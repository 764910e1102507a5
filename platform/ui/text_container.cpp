/*
 * Stores the container's size and keeps a copy of the modifier, independent of the caller's
 * object.
 */
#include "platform/ui/text_container.h"

namespace platform::ui {

TextContainer::TextContainer(Size size) : size_(size) {}

void TextContainer::setLinePositionModifier(const LinePositionModifier* modifier) {
    modifier_ = modifier ? std::shared_ptr<const LinePositionModifier>(modifier->copy()) : nullptr;
}

}  // namespace platform::ui
