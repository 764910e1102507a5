/*
 * Adapts the shared text editor to long text: it supplies a text view, passes proposed edits to
 * the shared length check, and sizes the input to the room above the keyboard.
 */
#include "shell/MyModifierStringViewController.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/text_view.h"

namespace tandivo {
namespace {
constexpr double kMinimumHeight = 100;
// Room left under the input for the save button above the keyboard.
constexpr double kBelowInput = 76;
}  // namespace

MyModifierStringViewController::MyModifierStringViewController(std::string text, std::string title,
                                                               std::optional<std::string> pageTitle)
    : TextEditorViewController(std::move(text), std::move(title), std::move(pageTitle), kMaxLength) {}

bool MyModifierStringViewController::shouldChangeText(platform::ui::TextView&, platform::ui::TextRange range,
                                                      const std::u16string& replacement) {
    return allowsEdit(range, replacement);
}

std::shared_ptr<platform::ui::TextInput> MyModifierStringViewController::makeInput() {
    auto textView = std::make_shared<platform::ui::TextView>();
    // Without this delegate link shouldChangeText would not be asked, and the limit would not hold
    // while typing.
    textView->setDelegate(std::dynamic_pointer_cast<platform::ui::TextViewDelegate>(shared_from_this()));
    return textView;
}

double MyModifierStringViewController::inputHeight(double top, double viewHeight) const {
    const double keyboard = platform::ui::Application::current().screen().keyboardHeight;
    // With top 100 and keyboard 250, a view 800 high gives 374; one 480 high leaves 54, so the
    // minimum of 100 applies.
    return std::max(kMinimumHeight, viewHeight - top - keyboard - kBelowInput);
}

}  // namespace tandivo
