/*
 * Keeps titles, colours and pictures in one map per kind, keyed by state, and resolves the
 * fallback when they are read, so a change to the normal value reaches each state without its own.
 * Setters that can alter the button's size end in sizeChanged. sizeThatFits and draw both start
 * from the current state's content and the insets: the first adds up what the content wants, the
 * second fits it into the frame the button was given.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {

// The value for state, else the normal state's, else nullptr.
template <class Map>
const typename Map::mapped_type* forState(const Map& map, ControlState state) {
    // The pointer leads into the map, so it is good only until that entry is erased; image() hands
    // such a pointer to its callers.
    if (auto it = map.find(state); it != map.end()) return &it->second;
    if (auto it = map.find(ControlState::Normal); it != map.end()) return &it->second;
    return nullptr;
}

template <class Map, class Value>
void setForState(Map& map, ControlState state, std::optional<Value> value) {
    // No value removes the entry and brings the fallback back. An empty string is still a value:
    // it is stored and hides the normal title for that state.
    if (value) map.insert_or_assign(state, std::move(*value));
    else map.erase(state);
}

}  // namespace

Button::Button(Type type) : type_(type) {}

Button::Button(std::string title, Type type) : type_(type) { titles_[ControlState::Normal] = std::move(title); }

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    assertMainQueue("Button::setTitle");
    setForState(titles_, state, std::move(title));
    sizeChanged();
}

std::string Button::title(ControlState state) const {
    const std::string* found = forState(titles_, state);
    return found ? *found : "";
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    assertMainQueue("Button::setTitleColor");
    setForState(titleColors_, state, color);
}

Color Button::titleColor(ControlState state) const {
    // The order matters. The disabled grey comes before the normal colour, so a button with only a
    // red normal colour still turns light grey when disabled, unless a disabled colour was set.
    if (auto it = titleColors_.find(state); it != titleColors_.end()) return it->second;
    if (state == ControlState::Disabled) return Color::lightGray();
    if (const Color* normal = forState(titleColors_, ControlState::Normal)) return *normal;
    // With no colour set at all, the type decides; the tint is read at each call, so a changed
    // tint needs no update here.
    return type_ == Type::System ? tintColor() : Color::white();
}

void Button::setImage(std::optional<media::Image> image, ControlState state) {
    assertMainQueue("Button::setImage");
    setForState(images_, state, std::move(image));
    sizeChanged();
}

const media::Image* Button::image(ControlState state) const { return forState(images_, state); }

void Button::setFont(Font font) {
    assertMainQueue("Button::setFont");
    font_ = font;
    sizeChanged();
}

void Button::setContentInsets(EdgeInsets insets) {
    assertMainQueue("Button::setContentInsets");
    contentInsets_ = insets;
    sizeChanged();
}

void Button::sizeChanged() {
    setNeedsLayout();
    // Whoever sized the button to its content lays it out again.
    if (auto parent = superview()) parent->setNeedsLayout();
}

// The offered size is ignored. A picture of 20 by 20 beside a title 50 wide and 18 high, with
// insets of 8 at the sides and 6 above and below, gives 20 + 50 + 16 = 86 by 20 + 12 = 32.
Size Button::sizeThatFits(Size) const {
    const media::Image* img = currentImage();
    const std::string title = currentTitle();
    const double textWidth = TextMetric::width(title, font_);
    // An empty title adds no line height, so a button with only a picture is as tall as the
    // picture and its insets.
    const double textHeight = title.empty() ? 0 : TextMetric::lineHeight(font_);
    const double imageWidth = img ? img->pointWidth() : 0;
    const double imageHeight = img ? img->pointHeight() : 0;
    return {imageWidth + textWidth + contentInsets_.left + contentInsets_.right,
            std::max(imageHeight, textHeight) + contentInsets_.top + contentInsets_.bottom};
}

void Button::draw(Canvas& canvas) const {
    // Comes first, so that the picture and title land on top of what the base class draws.
    View::draw(canvas);
    const Rect content = Rect{0, 0, frame().width(), frame().height()}.inset(contentInsets_);
    const media::Image* img = currentImage();
    const std::string title = currentTitle();
    // Width and height are capped separately, so a picture of 40 by 40 in a content area of 60 by
    // 20 is drawn 40 by 20.
    const double imageWidth = img ? std::min(img->pointWidth(), content.width()) : 0;
    // A title wider than the room beside the image ends in "…" rather than run over its neighbours.
    const TextLayout layout =
        TextMetric::layout(title, font_, std::max(content.width() - imageWidth, 1.0), 1, LineBreak::TruncateTail);
    const double imageHeight = img ? std::min(img->pointHeight(), content.height()) : 0;
    // Centres picture and title as one group: in content 100 wide starting at 8, a picture of 20
    // and text of 50 leave 30, so the picture starts at 23 and the title at 43.
    double x = content.minX() + (content.width() - imageWidth - layout.size.width) / 2;
    if (img) {
        // A button's picture is an icon: shown larger than drawn, its edges stay smooth.
        canvas.drawImage(*img, {x, content.midY() - imageHeight / 2, imageWidth, imageHeight},
                         Canvas::Magnification::Linear);
        x += imageWidth;
    }
    const TextRun run{title, font_, titleColor(state())};
    canvas.drawText(layout, {run}, {x, content.midY() - layout.size.height / 2, layout.size.width, layout.size.height},
                    TextAlignment::Left);
}

}  // namespace platform::ui
