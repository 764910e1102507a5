#pragma once
// What the user picked in the image picker: a picture (as taken, and as edited when editing is on) or the
// path of a movie copied for the application. Plain value.
#include <optional>
#include <string>

#include "platform/media/image.h"

namespace platform::ui {

struct PickedMedia {
    static constexpr const char* kImageType = "public.image";
    static constexpr const char* kMovieType = "public.movie";

    std::string mediaType = kImageType;
    std::optional<media::Image> originalImage;
    std::optional<media::Image> editedImage;
    std::optional<std::string> mediaPath;
};

}  // namespace platform::ui
