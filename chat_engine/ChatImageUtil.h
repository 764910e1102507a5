#pragma once
// The chat engine's class-level picture operations: the upright copy of a photo, fitting and scaling into
// a box, the round crop and saving as PNG into a folder of the Device's Documents. Stateless; any thread
// with a Device current (saving uses its Documents folder).
#include <filesystem>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"

namespace tandivo::chat {

// A size in points. Single precision, as the fitting arithmetic is.
struct ChatImageSize {
    float width = 0;
    float height = 0;
    bool operator==(const ChatImageSize&) const = default;
};

class ChatImageUtil {
public:
    // The picture as shown, its orientation drawn into the pixels: scale 1, orientation up.
    static platform::media::Image adjustEXIF(const platform::media::Image& image);
    // size shrunk, keeping its ratio, until it fits into bounds: first to the width, then to the height,
    // each factor in single precision. A size that fits is answered as it is; nothing is enlarged.
    static ChatImageSize fitSize(ChatImageSize size, ChatImageSize bounds);
    // The whole picture redrawn upright at fitSize of its size (in points) into size, scale 1. A fitted
    // side under one pixel answers an error, as does the empty picture.
    static platform::Result<platform::media::Image> scaleImage(const platform::media::Image& image, ChatImageSize size);
    // The round avatar of ChatUtil::circleImage.
    static platform::Result<platform::media::Image> circleImage(const platform::media::Image& image);
    // Writes the picture as PNG, atomically, to Documents/<folderName>/<fileName>, making the folder when
    // missing. Names that are not one plain path component, encoding and file errors are logged and
    // answered.
    static platform::OptionalError saveImageAsPNG(const platform::media::Image& image, const std::string& fileName,
                                                  const std::string& folderName);
    // The same into an absolute folder the caller has already confined (made when missing).
    static platform::OptionalError writeImageAsPNG(const platform::media::Image& image, const std::string& fileName,
                                                   const std::filesystem::path& folder);
};

}  // namespace tandivo::chat
