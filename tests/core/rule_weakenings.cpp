// Weakening rule expressions one at a time.
#include "tests/core/rule_weakenings.h"

#include <fstream>
#include <system_error>

namespace tandivo::test {
namespace {

using nlohmann::json;

// The weakened form of an expression, or null when nothing is weaker.
json weaker(const std::string& key, const json& rule) {
    if (rule == true || rule == "true") return nullptr;
    if (key == ".validate") return true;
    return rule == "auth != null" ? "true" : "auth != null";
}

void collect(const json& node, const std::string& file, std::vector<std::string>& keys, std::vector<RuleWeakening>& found) {
    for (const auto& [key, child] : node.items()) {
        if (key == ".read" || key == ".write" || key == ".validate") {
            json weakened = weaker(key, child);
            if (weakened.is_null()) continue;
            std::string location;
            json::json_pointer expression = json::json_pointer("/rules");
            for (const std::string& each : keys) {
                location += (location.empty() ? "" : "/") + each;
                expression /= each;
            }
            found.push_back({file + ":" + location + (location.empty() ? "" : "/") + key, file, location, expression / key,
                             std::move(weakened)});
        } else if (child.is_object()) {
            keys.push_back(key);
            collect(child, file, keys, found);
            keys.pop_back();
        }
    }
}

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

}  // namespace

std::vector<RuleWeakening> weakeningsOf(const std::filesystem::path& folder, const std::vector<std::string>& files) {
    std::vector<RuleWeakening> found;
    for (const std::string& file : files) {
        const json rules = readJson(folder / file);
        if (!rules.is_object() || !rules.contains("rules")) continue;
        std::vector<std::string> keys;
        collect(rules["rules"], file, keys, found);
    }
    return found;
}

platform::OptionalError writeWeakened(const std::filesystem::path& folder, const RuleWeakening& weakening,
                                      const std::filesystem::path& into) {
    std::error_code error;
    std::filesystem::create_directories(into, error);
    if (!error) std::filesystem::copy(folder, into, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    if (error) return platform::Error{"weakening", 1, into.string() + ": " + error.message()};
    json rules = readJson(folder / weakening.file);
    if (!rules.contains(weakening.expression)) return platform::Error{"weakening", 2, weakening.name + " is not in its file"};
    rules[weakening.expression] = weakening.weakened;
    std::ofstream out(into / weakening.file, std::ios::trunc);
    out << rules.dump(1);
    out.close();
    if (!out) return platform::Error{"weakening", 3, (into / weakening.file).string() + " cannot be written"};
    return std::nullopt;
}

}  // namespace tandivo::test
