#include "core/MyTD_RecordJson.h"

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"

namespace tandivo {

nlohmann::json MyTD_RecordJson::parse(std::string_view text) {
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

std::string MyTD_RecordJson::dump(const nlohmann::json& dictionary) {
    try {
        return dictionary.dump();
    } catch (const nlohmann::json::exception& error) {
        platform::systemLog(platform::format("Error: %@", {error.what()}));
        return "";
    }
}

}  // namespace tandivo
