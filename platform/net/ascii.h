#pragma once
// ASCII case folding and trimming for the protocol texts of URL loading (schemes, hosts, header names),
// which are compared without regard to case and never localised.
#include <algorithm>
#include <string>
#include <string_view>

namespace platform::net {

inline std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

inline std::string_view asciiTrim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace platform::net
