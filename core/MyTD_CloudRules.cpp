/*
 * Reads rule files, turns them into one rule set per server and installs it. Every load goes
 * through loadFiles, which first looks for an already parsed set in the process-wide store and
 * parses only when there is none. The Server pair of functions hides which service receives the
 * rules, so database, storage, push and video share the same path. Errors come back as values, and
 * a file that cannot be read or is not JSON stops the load before the server is touched.
 */
#include "core/MyTD_CloudRules.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/server.h"
#include "platform/cloud/push/server.h"
#include "platform/cloud/rules/service_rules.h"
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
using RuleSet = platform::cloud::RuleSet;
// A server takes either the files (and answers its own error when they do not parse) or a parsed rule set.
struct Server {
    // Both functions hold the World by reference, so a Server must not outlive the World it was
    // made for.
    std::function<platform::OptionalError(const RuleFiles&)> setFiles;
    std::function<platform::OptionalError(RuleSet)> setParsed;
};

// Works for a service the World shares by type and whose setRules accepts both a list of files and
// a parsed set.
template <class Service>
Server serverOf(platform::World& world) {
    return {[&world](const RuleFiles& files) { return world.shared<Service>().setRules(files); },
            [&world](RuleSet rules) { return world.shared<Service>().setRules(std::move(rules)); }};
}

// The rule sets parsed so far in this process, by their files' names and contents: every World of a process
// loads the same shipped files, and a rule set is an immutable value that any number of servers may share.
class ParsedRules {
public:
    std::optional<RuleSet> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        auto it = parsed_.find(key);
        // Returns a copy made under the lock, because another thread may clear the map as soon as
        // the lock is released.
        return it == parsed_.end() ? std::nullopt : std::optional<RuleSet>(it->second);
    }
    void keep(const std::string& key, const RuleSet& rules) {
        std::lock_guard lock(mutex_);
        // The whole map is dropped rather than its oldest entry: with 16 sets held, keeping
        // another leaves just the new one. A dropped set is simply parsed again at its next load.
        if (parsed_.size() >= kKept) parsed_.clear();  // files that change (tests' own) never pile up
        // Two threads may parse the same files at once, since the lock is not held while parsing;
        // emplace then leaves the first set in place.
        parsed_.emplace(key, rules);
    }
    static ParsedRules& shared() {
        static ParsedRules rules;
        return rules;
    }

private:
    static constexpr size_t kKept = 16;
    std::mutex mutex_;
    std::map<std::string, RuleSet> parsed_;
};

// Reads every file and hands their rules together to the server, parsed once per process for the same files.
platform::OptionalError loadFiles(const std::vector<std::filesystem::path>& files, const Server& server) {
    // All files are read before anything is looked up, since the key is made of their contents.
    // The texts are kept for parsing if the lookup fails.
    std::string key;
    std::vector<std::string> texts;
    for (const auto& file : files) {
        const auto contents = platform::readFile(file);
        if (!contents) return rulesError(file, "cannot be read");
        texts.push_back(platform::textOf(*contents));
        // The length marks where each text ends, so different splits of the same characters cannot
        // give one key: a file "a" holding "xy" adds "a", "2" and "xy" on separate lines. The
        // order of the files counts too, and the folder does not, so equal copies in two folders
        // share one set.
        key += file.filename().string() + '\n' + std::to_string(texts.back().size()) + '\n' + texts.back();
    }
    if (auto parsed = ParsedRules::shared().find(key)) return server.setParsed(std::move(*parsed));
    RuleFiles rules;
    for (size_t i = 0; i < files.size(); ++i) {
        // Parsing runs with exceptions off; malformed text yields a discarded value, which lets
        // the error name the file.
        nlohmann::json json = nlohmann::json::parse(texts[i], nullptr, false);
        if (json.is_discarded()) return rulesError(files[i], "is not JSON");
        rules.push_back({files[i].filename().string(), std::move(json)});
    }
    auto parsed = RuleSet::parse(rules);
    // Rules that do not parse go to the server as files, for its own error.
    auto error = parsed.ok() ? server.setParsed(*parsed.value) : server.setFiles(rules);
    if (error) {
        platform::systemLog("MyTD_CloudRules: rule files refused: " + error->description);
        return error;
    }
    // Reached only when the server reported no error, so a refused set is never stored.
    ParsedRules::shared().keep(key, *parsed.value);
    return std::nullopt;
}

// The rules of a World service outside the cloud library, set by its name.
Server serviceRulesOf(platform::World& world, const std::string& service) {
    // Captures the service name by copy, because the function is called after serviceRulesOf has
    // returned. Installing here reports no error; only parsing can fail.
    const auto set = [&world, service](RuleSet rules) {
        world.shared<platform::cloud::ServiceRules>().set(service, std::move(rules));
        return platform::OptionalError();
    };
    return {[set](const RuleFiles& files) -> platform::OptionalError {
                auto parsed = RuleSet::parse(files);
                // Returning before set leaves the service's present rules as they were.
                if (!parsed.ok()) return parsed.error;
                return set(std::move(*parsed.value));
            },
            set};
}

}  // namespace

std::filesystem::path MyTD_CloudRules::rulesFolder() {
    return platform::StringTables::resourcesFolder() / "rules";
}

std::filesystem::path MyTD_CloudRules::databaseRulesFile(const std::filesystem::path& folder) {
    return folder / "database.rules.json";
}

std::filesystem::path MyTD_CloudRules::storageRulesFile(const std::filesystem::path& folder) {
    return folder / "storage.rules.json";
}

std::filesystem::path MyTD_CloudRules::chatEngineDatabaseRulesFile(const std::filesystem::path& folder) {
    return folder / "chat_engine.database.rules.json";
}

std::filesystem::path MyTD_CloudRules::chatEngineStorageRulesFile(const std::filesystem::path& folder) {
    return folder / "chat_engine.storage.rules.json";
}

std::filesystem::path MyTD_CloudRules::pushRulesFile(const std::filesystem::path& folder) {
    return folder / "push.rules.json";
}

std::filesystem::path MyTD_CloudRules::videoRulesFile(const std::filesystem::path& folder) {
    return folder / "video.rules.json";
}

// The four loads do not depend on each other: each runs even when an earlier one failed, so one
// bad file does not keep the other servers from getting their rules.
platform::OptionalError MyTD_CloudRules::loadRules(platform::World& world, const std::filesystem::path& folder) {
    auto database = loadFiles({databaseRulesFile(folder), chatEngineDatabaseRulesFile(folder)},
                              serverOf<platform::cloud::DatabaseServer>(world));
    auto storage = loadFiles({storageRulesFile(folder), chatEngineStorageRulesFile(folder)},
                             serverOf<platform::cloud::StorageServer>(world));
    auto push = loadFiles({pushRulesFile(folder)}, serverOf<platform::cloud::PushServer>(world));
    auto video = loadFiles({videoRulesFile(folder)}, serviceRulesOf(world, platform::cloud::kVideoServiceRules));
    // When several fail, the error returned is the first in the order database, storage, push,
    // video; loadFiles has already run for all of them.
    return database ? database : storage ? storage : push ? push : video;
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world) {
    return loadDatabaseRules(world, databaseRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadDatabaseRules(platform::World& world, const std::filesystem::path& file) {
    // Passes this one file alone, so unlike loadRules the chat engine's database rules are not
    // part of the set.
    return loadFiles({file}, serverOf<platform::cloud::DatabaseServer>(world));
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world) {
    return loadStorageRules(world, storageRulesFile());
}

platform::OptionalError MyTD_CloudRules::loadStorageRules(platform::World& world, const std::filesystem::path& file) {
    // Here too the set holds this file only, without the chat engine's storage rules.
    return loadFiles({file}, serverOf<platform::cloud::StorageServer>(world));
}

}  // namespace tandivo
