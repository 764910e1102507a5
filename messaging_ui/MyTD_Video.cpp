#include "messaging_ui/MyTD_Video.h"

#include <utility>

#include "messaging_ui/MyVideoAVStreamingViewController.h"
#include "messaging_ui/MyVideoViewController.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/media/video_poster.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

using platform::ui::ViewController;

void MyTD_Video::setFromMediaLibrary(const std::filesystem::path& path) {
    url = path.string();
    data = platform::readFile(path);
}

// Out of line: inlined into a caller's fresh MyTD_Video, its assignment led GCC (sanitized) to take the
// empty optional's bytes for read unset.
void MyTD_Video::setFromData(platform::Bytes bytes) { data = std::move(bytes); }

std::optional<platform::media::Image> MyTD_Video::getVideoThumbnail(
    const std::optional<std::filesystem::path>& path) const {
    // There is no video decoder for the frame at one second: a readable movie gives its poster instead.
    auto poster = platform::media::videoPoster(path.value_or(url), kThumbnailMaxWidth, kThumbnailMaxHeight);
    platform::systemLog("err==" + (poster.error ? poster.error->text() : std::string("(null)")) + ", imageRef==" +
                        (poster.value ? std::to_string(poster.value->width()) + "x" + std::to_string(poster.value->height())
                                      : std::string("(null)")));
    return std::move(poster.value);
}

void MyTD_Video::showVideo(ViewController& presenter) const {
    platform::assertMainQueue("MyTD_Video::showVideo");
    auto stack = presenter.navigationController();
    if (!data || !stack) return;
    stack->present(ViewController::create<MyVideoViewController>(*this), true);
}

void MyTD_Video::showVideoStreaming(ViewController& presenter, const std::string& url) {
    platform::assertMainQueue("MyTD_Video::showVideoStreaming");
    if (auto stack = presenter.navigationController()) {
        stack->present(ViewController::create<MyVideoAVStreamingViewController>(url), true);
    }
}

}  // namespace tandivo
