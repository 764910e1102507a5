#pragma once
// What a screen shows as its tab: title, unselected and selected images, image insets and a badge. Owned
// by its screen; the tab bar showing it is told of every change. Main queue only.
#include <functional>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

class TabBarItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::optional<media::Image>& image() const { return image_; }
    void setImage(std::optional<media::Image> image);
    // Shown while the tab is selected; the plain image when absent.
    const std::optional<media::Image>& selectedImage() const { return selectedImage_; }
    void setSelectedImage(std::optional<media::Image> image);
    EdgeInsets imageInsets() const { return imageInsets_; }
    void setImageInsets(EdgeInsets insets);

    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value);
    // The count as text; 0 shows no badge.
    void setBadgeCount(int count);

    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void changed() const {
        if (onChange_) onChange_();
    }

    std::string title_;
    std::optional<media::Image> image_;
    std::optional<media::Image> selectedImage_;
    EdgeInsets imageInsets_;
    std::optional<std::string> badgeValue_;
    std::function<void()> onChange_;
};

}  // namespace platform::ui
