#pragma once
// A tappable button: a title, a title colour and an image per state (falling back to the normal state's),
// its own font and content insets; sends TouchUpInside to its targets. A system button takes the tint as
// its title colour. Main queue only.
#include <map>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/control.h"
#include "platform/ui/font.h"

namespace platform::ui {

class Button : public Control {
public:
    enum class Type { System, Custom };
    explicit Button(Type type = Type::System);
    Button(std::string title, Type type = Type::System);

    Type type() const { return type_; }
    void setTitle(std::optional<std::string> title, ControlState state = ControlState::Normal);
    std::string title(ControlState state) const;
    std::string currentTitle() const { return title(state()); }
    void setTitleColor(std::optional<Color> color, ControlState state = ControlState::Normal);
    Color titleColor(ControlState state) const;
    void setImage(std::optional<media::Image> image, ControlState state = ControlState::Normal);
    const media::Image* image(ControlState state) const;
    const media::Image* currentImage() const { return image(state()); }

    Font font() const { return font_; }
    void setFont(Font font);
    EdgeInsets contentInsets() const { return contentInsets_; }
    void setContentInsets(EdgeInsets insets);

    Size sizeThatFits(Size size) const override;
    std::string displayedText() const override { return currentTitle(); }
    std::string kindName() const override { return "Button"; }
    void draw(Canvas& canvas) const override;

private:
    void sizeChanged();

    Type type_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, media::Image> images_;
    Font font_ = Font::system(15);
    EdgeInsets contentInsets_{6, 8, 6, 8};
};

}  // namespace platform::ui
