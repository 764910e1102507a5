/*
 * Gives each cell one content view at construction and stretches it to the cell's size on every
 * layout.
 */
#include "platform/ui/collection_view_cell.h"

namespace platform::ui {

CollectionViewCell::CollectionViewCell() : contentView_(std::make_shared<View>()) { addSubview(contentView_); }

void CollectionViewCell::layoutSubviews() { contentView_->setFrame({0, 0, frame().width(), frame().height()}); }

}  // namespace platform::ui
