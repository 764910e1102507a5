#pragma once
// The conversation screen's own top bar (the navigation bar stays hidden): back on the left, the
// conversation's round picture, one centred title or a title with a second line, and the video-call,
// profile and settings buttons. Built and laid out by its screen, which fills it; main queue only.
#include <memory>

#include "platform/ui/bar_heights.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class AltConversationHeader : public platform::ui::View {
public:
    static constexpr double kHeight = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;
    static constexpr double kIconSide = 36;

    AltConversationHeader();

    std::shared_ptr<platform::ui::Button> headerButtonLeft;
    std::shared_ptr<platform::ui::Button> headerButtonRight;
    std::shared_ptr<platform::ui::Button> headerButtonSettings;
    // Covers the picture and the titles: the profile (one-to-one) or the settings.
    std::shared_ptr<platform::ui::Button> headerButtonProfile;
    std::shared_ptr<platform::ui::ImageView> headerIcon;
    std::shared_ptr<platform::ui::Label> titleCentered;
    std::shared_ptr<platform::ui::Label> titleUp;
    std::shared_ptr<platform::ui::Label> titleDetails;

    void layoutSubviews() override;
    std::string kindName() const override { return "AltConversationHeader"; }
};

}  // namespace tandivo
