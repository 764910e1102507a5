#pragma once
// The top bar the conversation screen draws itself: the back button ("backButton"), the video-call button
// ("headerButtonRight"), the conversation's round picture ("headerIcon") and its title, either on one line
// ("titleCentered") or as a name ("titleUp") over a second line ("titleDetails": participants, last-online
// time or the offline notice; ending in "…" after two lines). Picture and title together are one more button
// ("headerButtonProfile").
// Built and filled by its screen; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/summary_label.h"
#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyConversationHeader : public platform::ui::View {
public:
    static constexpr double kHeight = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight;
    static constexpr double kIconSide = 36;

    MyConversationHeader();

    // Two lines show the name and the details line; one line shows only the centred title.
    void setTwoLines(bool twoLines);
    bool twoLines() const { return twoLines_; }
    // The second line; one too long for the width wraps onto a second line of smaller text, under a
    // smaller name, and ends in "…" past it.
    void setDetails(const std::string& text);
    // The picture, round; none keeps the current one.
    void setIcon(const std::optional<platform::media::Image>& picture);
    bool hasIcon() const;

    std::shared_ptr<platform::ui::Button> headerButtonLeft() const { return headerButtonLeft_; }
    std::shared_ptr<platform::ui::Button> headerButtonRight() const { return headerButtonRight_; }
    // The settings button, beside the video-call button.
    std::shared_ptr<platform::ui::Button> headerButtonDetails() const { return headerButtonDetails_; }
    // Invisible, over the picture and the titles: a tap there opens the profile or the settings.
    std::shared_ptr<platform::ui::Button> headerButtonProfile() const { return headerButtonProfile_; }
    std::shared_ptr<platform::ui::ImageView> headerIcon() const { return headerIcon_; }
    std::shared_ptr<platform::ui::Label> titleCentered() const { return titleCentered_; }
    std::shared_ptr<platform::ui::Label> titleUp() const { return titleUp_; }
    std::shared_ptr<platform::ui::Label> titleDetails() const { return titleDetails_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "MyConversationHeader"; }

private:
    // The name and the details line, one block centred in the bar.
    void placeTitles();

    bool twoLines_ = false;
    std::shared_ptr<platform::ui::Button> headerButtonLeft_;
    std::shared_ptr<platform::ui::Button> headerButtonRight_;
    std::shared_ptr<platform::ui::Button> headerButtonDetails_;
    std::shared_ptr<platform::ui::Button> headerButtonProfile_;
    std::shared_ptr<platform::ui::ImageView> headerIcon_;
    std::shared_ptr<platform::ui::Label> titleCentered_;
    std::shared_ptr<platform::ui::Label> titleUp_;
    std::shared_ptr<platform::ui::SummaryLabel> titleDetails_;
};

}  // namespace tandivo
