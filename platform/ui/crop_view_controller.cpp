/*
 * Builds the crop screen and carries the user's choice to the delegate. loadView stacks the
 * picture, the guide and two bar buttons, whose actions call userCancels and userCrops. Without an
 * explicit rectangle, userCrops cuts along initialGuide, which works in picture pixels and is
 * independent of the on-screen guide's points. A successful crop leaves closing the screen to the
 * delegate.
 */
#include "platform/ui/crop_view_controller.h"

#include <algorithm>
#include <functional>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr double kBarHeight = 64;
constexpr double kButtonInset = 16;
constexpr double kGuideInset = 16;

}  // namespace

void CropViewControllerDelegate::didFinishCancelled(CropViewController& crop, bool) { crop.dismiss(true); }

CropViewController::CropViewController(media::Image image, CroppingStyle style) : image_(std::move(image)), style_(style) {}

media::PixelRect CropViewController::initialGuide() const {
    const int w = image_.uprightWidth();
    const int h = image_.uprightHeight();
    if (!squareAspectRatio()) return {0, 0, w, h};
    const int side = std::min(w, h);
    // A 400 × 300 picture gives side 300 at (50, 0); an odd remainder rounds down, so width 401
    // also starts at 50.
    return {(w - side) / 2, (h - side) / 2, side, side};
}

bool CropViewController::userCrops(std::optional<media::PixelRect> rect) {
    assertMainQueue("CropViewController::userCrops");
    // The delegate may dismiss the screen from its callback; this reference keeps the object valid
    // until the method returns.
    auto self = shared_from_this();
    const media::PixelRect guide = rect.value_or(initialGuide());
    // Cropping the upright picture keeps rect in the same coordinates as initialGuide, whatever
    // orientation the image is stored in.
    auto cropped = image_.upright().cropped(guide);
    if (!cropped.ok()) return false;
    if (auto d = delegate_.lock()) d->didCropToImage(*this, *cropped.value, guide, 0);
    return true;
}

void CropViewController::userCancels() {
    assertMainQueue("CropViewController::userCancels");
    auto self = shared_from_this();
    // With a delegate, closing is its decision, and the default didFinishCancelled dismisses; with
    // none left, the screen closes itself.
    if (auto d = delegate_.lock()) d->didFinishCancelled(*this, true);
    else dismiss(true);
}

void CropViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::black());
    const Rect bounds = view->bounds();
    auto picture = std::make_shared<ImageView>(image_);
    picture->setIdentifier("cropImage");
    picture->setContentMode(ContentMode::AspectFit);
    picture->setFrame({0, 0, bounds.width(), bounds.height() - kBarHeight});
    view->addSubview(picture);
    // The guide a member moves the picture under: a circle, or the whole picture's frame when free.
    const Rect shown = picture->frame();
    // For a picture area of 390 × 700 the side is 390 - 32 = 358, and the square guide starts at
    // (16, 171).
    const double side = std::min(shown.width(), shown.height()) - 2 * kGuideInset;
    const EdgeInsets inset{kGuideInset, kGuideInset, kGuideInset, kGuideInset};
    auto guide = std::make_shared<View>(squareAspectRatio()
                                            ? Rect{shown.midX() - side / 2, shown.midY() - side / 2, side, side}
                                            : shown.inset(inset));
    guide->setIdentifier("cropGuide");
    guide->setUserInteractionEnabled(false);
    guide->setBorderWidth(2);
    guide->setBorderColor(Color::white());
    if (squareAspectRatio() && style_ == CroppingStyle::Circular) guide->setCornerRadius(side / 2);
    view->addSubview(guide);
    // The view owns the buttons and they own their actions, so a strong capture would form a cycle
    // with this controller.
    std::weak_ptr<CropViewController> weak = std::static_pointer_cast<CropViewController>(shared_from_this());
    // A negative x means right-aligned: with bounds 390 wide, a 60 point button lands at 390 - 16
    // - 60 = 314.
    const auto barButton = [&](const char* identifier, SystemText text, double x, std::function<void()> action) {
        auto button = std::make_shared<Button>(systemText(text));
        button->setIdentifier(identifier);
        button->setTitleColor(Color::white());
        const double width = button->sizeThatFits({}).width;
        button->setFrame({x < 0 ? bounds.width() - kButtonInset - width : x, bounds.height() - kBarHeight, width, kBarHeight});
        button->addAction(ControlEvent::TouchUpInside, std::move(action));
        view->addSubview(button);
    };
    barButton("cropCancel", SystemText::Cancel, kButtonInset, [weak] {
        if (auto self = weak.lock()) self->userCancels();
    });
    barButton("cropChoose", SystemText::Choose, -1, [weak] {
        if (auto self = weak.lock()) self->userCrops();
    });
    setView(std::move(view));
}

}  // namespace platform::ui
