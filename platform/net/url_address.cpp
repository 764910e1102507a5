/*
 * Turns text into a UrlAddress through libcurl's URL API. Parsing and resolving share parseFrom,
 * which loads the optional base and then the text into one handle, from which read copies the
 * parts. A failure to load either, or an http or https address without a host, gives nullopt.
 */
#include "platform/net/url_address.h"

#include <charconv>
#include <memory>

#include <curl/curl.h>

#include "platform/net/ascii.h"

namespace platform::net {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Copies one part out and frees libcurl's string, which belongs to the caller. An absent part
// gives nullopt, just as an error does.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
    std::string result(value);
    curl_free(value);
    return result;
}

std::optional<UrlAddress> read(CURLU* url) {
    auto text = part(url, CURLUPART_URL);
    auto scheme = part(url, CURLUPART_SCHEME);
    if (!text || !scheme) return std::nullopt;
    UrlAddress address;
    address.text = *text;
    address.scheme = asciiLower(*scheme);
    address.host = asciiLower(part(url, CURLUPART_HOST).value_or(""));
    if (auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
        std::from_chars(port->data(), port->data() + port->size(), address.port);
    }
    if (address.isHttp() && address.host.empty()) return std::nullopt;
    return address;
}

// Parses text, relative to base when one is given.
std::optional<UrlAddress> parseFrom(const std::string* base, const std::string& text) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url) return std::nullopt;
    if (base && curl_url_set(url.get(), CURLUPART_URL, base->c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    return read(url.get());
}

}  // namespace

std::optional<UrlAddress> UrlAddress::parse(const std::string& text) {
    return parseFrom(nullptr, text);
}

std::optional<UrlAddress> UrlAddress::resolve(const std::string& reference) const {
    return parseFrom(&text, reference);
}

}  // namespace platform::net
