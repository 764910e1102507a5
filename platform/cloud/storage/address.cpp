/*
 * Writes and reads download addresses. text() percent-escapes bucket and path separately and joins
 * them with the fixed parts, adding the token only when present. parse() cuts the address at those
 * same parts before unescaping, so an escaped "/o/" inside a name does not move the cut.
 */
#include "platform/cloud/storage/address.h"

#include "platform/net/percent_escape.h"

namespace platform::cloud {
namespace {

constexpr std::string_view kBucketsPart = "/v0/b/";
constexpr std::string_view kObjectsPart = "/o/";

}  // namespace

std::string StorageAddress::text() const {
    std::string out = std::string(kStorageOrigin) + std::string(kBucketsPart) + percentEscape(bucket) +
                      std::string(kObjectsPart) + percentEscape(path) + "?alt=media";
    if (token) out += "&token=" + percentEscape(*token);
    return out;
}

std::optional<StorageAddress> StorageAddress::parse(std::string_view url) {
    const std::string prefix = std::string(kStorageOrigin) + std::string(kBucketsPart);
    if (url.substr(0, prefix.size()) != prefix) return std::nullopt;
    url.remove_prefix(prefix.size());
    // Dropped before the query is sought, so a "?" inside the fragment starts no query.
    if (const size_t fragment = url.find('#'); fragment != std::string_view::npos) url = url.substr(0, fragment);
    const size_t queryStart = url.find('?');
    std::string_view query = queryStart == std::string_view::npos ? std::string_view() : url.substr(queryStart + 1);
    const std::string_view location = url.substr(0, queryStart);
    // The first "/o/" ends the bucket: "b/o/x/o/y" gives bucket "b" and path "x/o/y".
    const size_t objects = location.find(kObjectsPart);
    if (objects == std::string_view::npos) return std::nullopt;

    StorageAddress address;
    auto bucket = percentUnescape(location.substr(0, objects));
    auto path = percentUnescape(location.substr(objects + kObjectsPart.size()));
    if (!bucket || !path) return std::nullopt;
    address.bucket = std::move(*bucket);
    address.path = std::move(*path);
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // Other parameters, such as alt=media, are skipped; when token repeats, the last one wins.
        if (pair.substr(0, 6) != "token=") continue;
        auto token = percentUnescape(pair.substr(6));
        if (!token) return std::nullopt;
        address.token = std::move(*token);
    }
    return address;
}

}  // namespace platform::cloud
