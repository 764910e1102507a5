/*
 * Sets the inherited label to the bold system font at size 19.
 */
#include "shell/LabelTitleTableViewCell.h"

#include "platform/ui/label.h"

namespace tandivo {

LabelTitleTableViewCell::LabelTitleTableViewCell() { myLabel()->setFont(platform::ui::Font::boldSystem(19)); }

}  // namespace tandivo
