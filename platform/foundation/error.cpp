/*
 * Builds an error's log text; an empty description drops the colon too: "net" and 404 give "net
 * 404".
 */
#include "platform/foundation/error.h"

namespace platform {

std::string Error::text() const {
    std::string out = domain.empty() ? std::string("(no domain)") : domain;
    out += ' ';
    out += std::to_string(code);
    if (!description.empty()) {
        out += ": ";
        out += description;
    }
    return out;
}

}  // namespace platform
