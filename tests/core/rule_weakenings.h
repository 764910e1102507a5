#pragma once
// Each expression of rule files weakened in turn, to find the conditions no table of roles notices: a grant
// (".read", ".write") becomes "auth != null" ("true" where it was that already), a ".validate" becomes true;
// an expression that already lets everything through has nothing weaker and is not weakened.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace tandivo::test {

struct RuleWeakening {
    std::string name;      // the file and the expression's keys below "rules": "database.rules.json:a/$b/.validate"
    std::string file;      // the rule file's name
    std::string location;  // the keys below "rules" holding the expression, joined by "/"
    nlohmann::json::json_pointer expression;
    nlohmann::json weakened;
};

// Every weakening of the named files of folder, file by file, each file's expressions in key order.
std::vector<RuleWeakening> weakeningsOf(const std::filesystem::path& folder, const std::vector<std::string>& files);

// Copies every file of folder into into, the weakening's expression weakened in its file.
platform::OptionalError writeWeakened(const std::filesystem::path& folder, const RuleWeakening& weakening,
                                      const std::filesystem::path& into);

}  // namespace tandivo::test
