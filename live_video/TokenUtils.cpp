#include "live_video/TokenUtils.h"

#include "platform/net/url_address.h"
#include "platform/net/service_loader.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace tandivo {
namespace {

constexpr const char* kErrorDomain = "tandivo.live_video.token";

platform::Error tokenError(int64_t code, std::string description) {
    return {kErrorDomain, code, std::move(description)};
}

}  // namespace

void TokenUtils::retrieveAccessTokenFromURL(const std::string& address, Completion completion) {
    auto& device = platform::Device::current();
    auto& background = device.world().globalQueue();
    const auto fail = [&](platform::Error error) {
        background.async([completion, error = std::move(error)] { completion(std::nullopt, error); });
    };
    const auto parsed = platform::net::UrlAddress::parse(address);
    if (!parsed || (parsed->scheme != "https" && parsed->scheme != "http")) {
        return fail(tokenError(1, "the token server must be the video service or an https address"));
    }
    platform::net::UrlRequest request;
    request.url = parsed->text;
    request.maxBytes = kMaxTokenBytes;
    // A server of the developer's own (https) hears nothing of the member; plain http reaches only the World's
    // own services, which are told who asks.
    if (parsed->scheme == "http") {
        if (!device.world().shared<platform::net::UrlHandlerRegistry>().isLoopbackService(*parsed)) {
            return fail(tokenError(1, "the token server must be the video service or an https address"));
        }
        const std::string identity = device.credentials().get().idToken;
        if (!identity.empty()) request.headers["Authorization"] = "Bearer " + identity;
    }
    // A service call: its address is admitted on the loader of service calls, never on the Device's loader of
    // the addresses found in data.
    device.shared<platform::net::ServiceLoader>().fetch(
        std::move(request),
        [completion](const platform::net::UrlResult& result) {
            if (result.error) return completion(std::nullopt, result.error);
            const std::string token(result.body.begin(), result.body.end());
            if (token.empty()) return completion(std::nullopt, tokenError(2, "the token server answered nothing"));
            completion(token, std::nullopt);
        },
        &background);
}

}  // namespace tandivo
