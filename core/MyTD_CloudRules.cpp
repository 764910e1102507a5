#include "core/MyTD_CloudRules.h"

#include <functional>
#include <vector>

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

using RuleFiles = std::vector<platform::cloud::RuleFile>;
using SetRules = std::function<platform::OptionalError(const RuleFiles&)>;

SetRules databaseServer(platform::World& world) {
    return [&world](const RuleFiles& files) { return world.shared<platform::cloud::DatabaseServer>().setRules(files); };
}

SetRules storageServer(platform::World& world) {
    return [&world](const RuleFiles& files) { return world.shared<platform::cloud::StorageServer>().setRules(files); };
}

// Reads every file and hands their rules together to the server through set.
platform::OptionalError loadFiles(const std::vector<std::filesystem::path>& files,
                                  const SetRules& set) {
    RuleFiles rules;
    for (const auto& file : files) {
        const auto contents = platform::readFile(file);
        if (!contents) return rulesError(file, "cannot be read");
        nlohmann::json json = nlohmann::json::parse(contents->begin(), contents->end(), nullptr, false);
        if (json.is_discarded()) return rulesError(file, "is not JSON");
        rules.push_back({file.filename().string(), std::move(json)});
    }
    if (auto error = set(rules)) {
        platform::systemLog("MyTD_CloudRules: rule files refused: " + error->description);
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

std::filesystem::path MyTD_CloudRules::chatEngineDatabaseRulesFile() {
    return platform::StringTables::resourcesFolder() / "rules" / "chat_engine.database.rules.json";
}

std::filesystem::path MyTD_CloudRules::chatEngineStorageRulesFile() {
    return platform::StringTables::resourcesFolder() / "rules" / "chat_engine.storage.rules.json";
}

platform::OptionalError MyTD_CloudRules::loadRules(platform::World& world) {
    auto database = loadFiles({databaseRulesFile(), chatEngineDatabaseRulesFile()}, databaseServer(world));
    auto storage = loadFiles({storageRulesFile(), chatEngineStorageRulesFile()}, storageServer(world));
    return database ? database : storage;
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world) {
    return loadDatabaseRules(world, databaseRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world, const std::filesystem::path& file) {
    return loadFiles({file}, databaseServer(world));
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world) {
    return loadStorageRules(world, storageRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world, const std::filesystem::path& file) {
    return loadFiles({file}, storageServer(world));
}

}  // namespace tandivo
