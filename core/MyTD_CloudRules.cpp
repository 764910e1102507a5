#include "core/MyTD_CloudRules.h"

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/world.h"

namespace tandivo {
namespace {

platform::Error rulesError(const std::filesystem::path& file, const std::string& why) {
    return platform::Error{"", 0, "MyTD_CloudRules: " + file.string() + ": " + why, nlohmann::json::object()};
}

}  // namespace

std::filesystem::path MyTD_CloudRules::databaseRulesFile() {
    return platform::StringTables::resourcesFolder() / "rules" / "database.rules.json";
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world) {
    return loadDatabaseRules(world, databaseRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world, const std::filesystem::path& file) {
    const auto contents = platform::readFile(file);
    if (!contents) return rulesError(file, "cannot be read");
    const nlohmann::json rules = nlohmann::json::parse(contents->begin(), contents->end(), nullptr, false);
    if (rules.is_discarded()) return rulesError(file, "is not JSON");
    if (auto error = world.shared<platform::cloud::DatabaseServer>().setRules(rules)) {
        platform::systemLog("MyTD_CloudRules: " + file.string() + " refused: " + error->description);
        return error;
    }
    return std::nullopt;
}

}  // namespace tandivo
