/*
 * Checks an address by its text alone: first the scheme, then that a host begins right after it.
 * Nothing is resolved or opened.
 */
#include "chat_engine_ui/ChatWebAddress.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tandivo::chat {
namespace {

bool startsWithScheme(std::string_view address, std::string_view scheme) {
    // Requires at least one character beyond the scheme, which also keeps std::equal within the
    // address.
    if (address.size() <= scheme.size()) return false;
    return std::equal(scheme.begin(), scheme.end(), address.begin(), [](char a, char b) {
        // Only the address is lowered, so scheme must be passed in lower case. The cast avoids
        // undefined behaviour in tolower for negative chars.
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// Something between "//" and the path, without spaces or control characters in the address.
bool hasHost(std::string_view address, size_t schemeLength) {
    if (std::any_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; })) {
        return false;
    }
    const std::string_view rest = address.substr(schemeLength);
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace

bool ChatWebAddress::isOpenable(std::string_view address) {
    if (startsWithScheme(address, "https://")) return hasHost(address, 8);
    if (startsWithScheme(address, "http://")) return hasHost(address, 7);
    return false;
}

bool ChatWebAddress::isSecure(std::string_view address) {
    return startsWithScheme(address, "https://") && hasHost(address, 8);
}

}  // namespace tandivo::chat
