#pragma once
// The one-line text editor: at most 100 UTF-16 units; the return key only closes the keyboard. Pushed by
// the screen that asked for the value, which sets the result block first. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text_field_delegate.h"
#include "shell/TextEditorViewController.h"

namespace tandivo {

class MyModifierStringOneLineViewController : public TextEditorViewController, public platform::ui::TextFieldDelegate {
public:
    static constexpr size_t kMaxLength = 100;

    MyModifierStringOneLineViewController(std::string text, std::string title,
                                          std::optional<std::string> pageTitle = std::nullopt);

    bool shouldChangeCharacters(platform::ui::TextField&, platform::ui::TextRange range,
                                const std::u16string& replacement) override;
    bool shouldReturn(platform::ui::TextField& field) override;

protected:
    std::shared_ptr<platform::ui::TextInput> makeInput() override;
    double inputHeight(double top, double viewHeight) const override;
};

}  // namespace tandivo
