/*
 * Sets the look and identifier of a save button once, in its constructor, on top of the plain
 * toolkit button.
 */
#include "shell/RoundedSaveButton.h"

#include "platform/foundation/string_tables.h"

namespace tandivo {

RoundedSaveButton::RoundedSaveButton() : Button(platform::localizedString("strlocSave")) {
    setIdentifier("saveButton");
    setCornerRadius(10);
    setBackgroundColor(platform::ui::Color::rgb(0x74BD91));
    setTitleColor(platform::ui::Color::white());
}

}  // namespace tandivo
