#include "core/MyTD_RecordJson.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/bounded_json.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"

namespace tandivo {

nlohmann::json MyTD_RecordJson::parse(std::string_view text) {
    nlohmann::json parsed = platform::parseBoundedJson(text);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

std::string MyTD_RecordJson::dump(const nlohmann::json& dictionary) {
    try {
        return dictionary.dump();
    } catch (const nlohmann::json::exception& error) {
        // One bad text must not lose the whole record: it is written with U+FFFD in place of each invalid
        // sequence.
        platform::systemLog(platform::format("Error: %@", {error.what()}));
        return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace tandivo
