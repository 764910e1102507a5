#pragma once
// A parsed absolute address: what the allow-list and the redirect rule look at. Parsed by libcurl's own
// URL parser, so the host checked here is the host libcurl connects to. A value record.
#include <optional>
#include <string>

namespace platform::net {

struct UrlAddress {
    std::string text;    // the normalised address, as handed to libcurl
    std::string scheme;  // lower case
    std::string host;    // lower case; empty for file: addresses
    int port = 0;        // the scheme's default when not given; 0 when the scheme has none

    // Any scheme parses (so that file: or ftp: can be refused by name); nullopt for malformed text.
    static std::optional<UrlAddress> parse(const std::string& text);
    // The address a reference (absolute, or relative as in a Location header) points to from here.
    std::optional<UrlAddress> resolve(const std::string& reference) const;

    bool isHttp() const { return scheme == "http" || scheme == "https"; }
};

}  // namespace platform::net
