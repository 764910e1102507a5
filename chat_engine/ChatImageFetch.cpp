#include "chat_engine/ChatImageFetch.h"

#include "platform/net/url_loader.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo::chat {

platform::net::UrlTask ChatImageFetch::start(const std::string& address, OffMain offMain) {
    platform::Device& device = platform::Device::current();
    platform::net::UrlRequest request{.url = address, .timeoutMs = 60000, .maxBytes = kMaxImageBytes};
    return device.shared<platform::net::UrlLoader>().fetch(
        std::move(request),
        [offMain = std::move(offMain)](platform::net::UrlResult result) {
            using Answer = platform::Result<platform::media::Image>;
            platform::Task onMain = offMain(result.ok() ? platform::media::Image::decode(result.body)
                                                        : Answer::failure(std::move(*result.error)));
            if (onMain) platform::Device::current().mainQueue().async(std::move(onMain));
        },
        {}, &device.world().globalQueue(platform::Priority::Utility));
}

}  // namespace tandivo::chat
