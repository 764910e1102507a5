/*
 * Sets the inherited label to the system font at size 14.
 */
#include "shell/LabelDescriptionTableViewCell.h"

#include "platform/ui/label.h"

namespace tandivo {

LabelDescriptionTableViewCell::LabelDescriptionTableViewCell() { myLabel()->setFont(platform::ui::Font::system(14)); }

}  // namespace tandivo
