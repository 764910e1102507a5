#pragma once
// The multi-line text editor: at most 10,000 UTF-16 units; the return key inserts a line end (one unit)
// like any character. Pushed by the screen that asked for the value, which sets the result block first.
// Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text_view_delegate.h"
#include "shell/TextEditorViewController.h"

namespace tandivo {

class MyModifierStringViewController : public TextEditorViewController, public platform::ui::TextViewDelegate {
public:
    static constexpr size_t kMaxLength = 10'000;

    MyModifierStringViewController(std::string text, std::string title,
                                   std::optional<std::string> pageTitle = std::nullopt);

    bool shouldChangeText(platform::ui::TextView&, platform::ui::TextRange range,
                          const std::u16string& replacement) override;

protected:
    std::shared_ptr<platform::ui::TextInput> makeInput() override;
    double inputHeight(double top, double viewHeight) const override;
};

}  // namespace tandivo
