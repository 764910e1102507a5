#pragma once
// One commit of the database as a World-side observer of a location hears it (DatabaseServer::observeCommits):
// each changed path at or below that location with its value before and after. A value record.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::cloud {

struct DatabaseCommit {
    struct Change {
        std::string path;       // at or below the observed location, as "/a/b/c"
        nlohmann::json before;  // null where nothing was
        nlohmann::json after;   // null where nothing is left
    };
    std::vector<Change> changes;  // in the order the commit wrote them
    // Made by the World (DatabaseServer::setValue or update), not by a Device: a World-side service can
    // tell its own writes from the members'.
    bool worldSide = false;
};

}  // namespace platform::cloud
