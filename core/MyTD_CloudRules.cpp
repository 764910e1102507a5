#include "core/MyTD_CloudRules.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/cloud/storage/server.h"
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

// Reads file and hands its rules to the server through set.
platform::OptionalError loadFile(const std::filesystem::path& file,
                                 const std::function<platform::OptionalError(const nlohmann::json&)>& set) {
    const auto contents = platform::readFile(file);
    if (!contents) return rulesError(file, "cannot be read");
    const nlohmann::json rules = nlohmann::json::parse(contents->begin(), contents->end(), nullptr, false);
    if (rules.is_discarded()) return rulesError(file, "is not JSON");
    if (auto error = set(rules)) {
        platform::systemLog("MyTD_CloudRules: " + file.string() + " refused: " + error->description);
        return error;
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path MyTD_CloudRules::databaseRulesFile() {
    return platform::StringTables::resourcesFolder() / "rules" / "database.rules.json";
}

std::filesystem::path MyTD_CloudRules::storageRulesFile() {
    return platform::StringTables::resourcesFolder() / "rules" / "storage.rules.json";
}

platform::OptionalError MyTD_CloudRules::loadRules(platform::World& world) {
    auto database = loadDatabaseRules(world);
    auto storage = loadStorageRules(world);
    return database ? database : storage;
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world) {
    return loadDatabaseRules(world, databaseRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world, const std::filesystem::path& file) {
    return loadFile(file, [&world](const nlohmann::json& rules) { return world.shared<platform::cloud::DatabaseServer>().setRules(rules); });
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world) {
    return loadStorageRules(world, storageRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world, const std::filesystem::path& file) {
    return loadFile(file, [&world](const nlohmann::json& rules) { return world.shared<platform::cloud::StorageServer>().setRules(rules); });
}

}  // namespace tandivo
