#pragma once
// The save button of the editing screens: the "strlocSave" text on a green box with corners of radius
// 10, under the identifier "saveButton". Main queue only.
#include "platform/ui/button.h"

namespace tandivo {

class RoundedSaveButton : public platform::ui::Button {
public:
    RoundedSaveButton();
};

}  // namespace tandivo
