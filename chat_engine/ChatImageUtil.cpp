#include "chat_engine/ChatImageUtil.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "chat_engine/ChatError.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"

namespace tandivo::chat {

platform::media::Image ChatImageUtil::adjustEXIF(const platform::media::Image& image) {
    platform::media::Image upright = image.upright();
    upright.setScale(1.0);
    return upright;
}

ChatImageSize ChatImageUtil::fitSize(ChatImageSize size, ChatImageSize bounds) {
    if (size.width > bounds.width) {
        const float factor = bounds.width / size.width;
        size.width *= factor;
        size.height *= factor;
    }
    if (bounds.height < size.height) {
        const float factor = bounds.height / size.height;
        size.width *= factor;
        size.height *= factor;
    }
    return size;
}

platform::Result<platform::media::Image> ChatImageUtil::scaleImage(const platform::media::Image& image,
                                                                   ChatImageSize size) {
    const ChatImageSize fitted = fitSize({static_cast<float>(image.pointWidth()), static_cast<float>(image.pointHeight())}, size);
    return image.redrawn(static_cast<int>(std::lround(fitted.width)), static_cast<int>(std::lround(fitted.height)),
                         platform::media::Interpolation::High);
}

platform::Result<platform::media::Image> ChatImageUtil::circleImage(const platform::media::Image& image) {
    return ChatUtil::circleImage(image);
}

platform::OptionalError ChatImageUtil::saveImageAsPNG(const platform::media::Image& image, const std::string& fileName,
                                                      const std::string& folderName) {
    auto folder = ChatUtil::absoluteFolderPath(folderName);
    if (!folder.ok()) {
        platform::systemLog(platform::format("Not saving image: %@", {folder.error->text()}));
        return folder.error;
    }
    return writeImageAsPNG(image, fileName, *folder.value);
}

platform::OptionalError ChatImageUtil::writeImageAsPNG(const platform::media::Image& image, const std::string& fileName,
                                                       const std::filesystem::path& folder) {
    if (!platform::isPlainPathComponent(fileName)) {
        platform::systemLog(platform::format("Not saving image: \"%@\" is not a file name", {fileName}));
        return chatError("Not a file name: \"" + fileName + "\"");
    }
    if (auto error = platform::ensureFolder(folder)) {
        platform::systemLog(platform::format("error creating image folder (%@): %@", {folder.string(), error->text()}));
        return error;
    }
    const auto path = folder / fileName;
    chatTrace(platform::format("Image path: %@", {path.string()}));
    auto png = image.encodePng();
    platform::OptionalError error = png.error;
    if (!error) error = platform::writeFileAtomically(path, *png.value, 0600, platform::Durability::Process);
    if (error) platform::systemLog(platform::format("Error saving image to path (%@) - %@", {path.string(), error->text()}));
    std::error_code exists;
    platform::systemLog(std::filesystem::is_regular_file(path, exists) ? "Image saved." : "Error. Image not saved.");
    return error;
}

}  // namespace tandivo::chat
