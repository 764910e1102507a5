#pragma once
// The application's access rules for the cloud database, shipped as resources/rules/database.rules.json,
// and their loading into the World's database server: who may read and write each branch of the tree.
// No state; the start-up of a World that serves the application, and tests, call it from any thread.
#include <filesystem>

#include "platform/foundation/error.h"

namespace platform {
class World;
}

namespace tandivo {

class MyTD_CloudRules {
public:
    MyTD_CloudRules() = delete;

    // <resources>/rules/database.rules.json
    static std::filesystem::path databaseRulesFile();

    // Sets the rules of file (by default the shipped one) on the World's database server. An error, with
    // the server keeping the rules it had, when the file cannot be read, is not JSON or the server refuses
    // the rules.
    static platform::OptionalError loadDatabaseRules(platform::World& world);
    static platform::OptionalError loadDatabaseRules(platform::World& world, const std::filesystem::path& file);
};

}  // namespace tandivo
