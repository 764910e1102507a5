/*
 * Fills in the parts that the shared text editor leaves to its subclasses for a single-line value:
 * the input, its height and the length limit. It is also the field's delegate, so edits reach the
 * shared check.
 */
#include "shell/MyModifierStringOneLineViewController.h"

#include "platform/ui/text_field.h"

namespace tandivo {

MyModifierStringOneLineViewController::MyModifierStringOneLineViewController(std::string text, std::string title,
                                                                             std::optional<std::string> pageTitle)
    : TextEditorViewController(std::move(text), std::move(title), std::move(pageTitle), kMaxLength) {}

bool MyModifierStringOneLineViewController::shouldChangeCharacters(platform::ui::TextField&,
                                                                   platform::ui::TextRange range,
                                                                   const std::u16string& replacement) {
    return allowsEdit(range, replacement);
}

bool MyModifierStringOneLineViewController::shouldReturn(platform::ui::TextField& field) {
    field.resignFirstResponder();
    return false;
}

std::shared_ptr<platform::ui::TextInput> MyModifierStringOneLineViewController::makeInput() {
    auto field = std::make_shared<platform::ui::TextField>();
    field->setBorderStyle(platform::ui::TextField::BorderStyle::RoundedRect);
    // The delegate interface is a separate base class, so a static pointer cast from the view
    // controller cannot reach it.
    field->setDelegate(std::dynamic_pointer_cast<platform::ui::TextFieldDelegate>(shared_from_this()));
    return field;
}

// One line needs no room from the keyboard or the view, so both arguments are ignored.
double MyModifierStringOneLineViewController::inputHeight(double, double) const { return 44; }

}  // namespace tandivo
