#pragma once
// The search that tells a weakened rule file from the rules as they are by a witness: a request the weakened
// copy lets through and the rules refuse (or, for a change that lets other requests through, the other way). It asks the rules engine directly, as each service asks it, over
// the trees the tables of roles start from (tests/core/rule_roles_scene.h), for every role:
//   - every type and shape of value at the paths the expression guards (its location with each key the tree
//     holds there, a member's id and a new one put in for each wildcard; the location's children; for a
//     ".validate" its parents too): nothing, truths, numbers around each number and each time the rules
//     compare with, texts (each text of the condition, each member's id, "", texts a byte either side of each
//     length bound, slashes and line breaks), the stored value and a sibling's with each part of it changed
//     to each of those, removed, or one more beside it;
//   - multi-path updates: beside the write, each place the conditions read through newData changed to such
//     a value or removed;
//   - the write made with and without the data it depends on: each place the conditions read through data
//     and root removed from the tree, or changed, before the write.
// Files stand in for values in storage (sizes around each bound, every content type named, uploaded before
// by each member or by the World, or not at all); push topics and video sessions are read.
// Stateless but for the shipped rules it parses once; one thread at a time.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/cloud/rules/rules.h"
#include "tests/core/rule_weakenings.h"

namespace tandivo::test {

struct RuleWitness {
    std::string role;
    std::string request;  // what the role asked, readable, with the change of the scene's tree it was asked on
    bool letThrough = true;  // the weakened copy lets it through and the rules refuse it; else the other way
};

class RuleWitnessSearch {
public:
    explicit RuleWitnessSearch(std::filesystem::path shippedFolder);

    // The first witness that weakening (its copy written into weakenedFolder) lets through, or nothing when
    // the whole search finds none; asked counts the requests put to both rule sets.
    std::optional<RuleWitness> find(const RuleWeakening& weakening, const std::filesystem::path& weakenedFolder,
                                     size_t& asked) const;

private:
    const std::filesystem::path shipped_;
    mutable std::map<std::string, platform::cloud::RuleSet> parsed_;  // the shipped files, by name
};

}  // namespace tandivo::test
