#pragma once
// Access rules shared by the cloud services (database and storage). A rule set is parsed once from JSON such as
//   {"rules": {"users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid"}}}}
// and then answers whether a read or write at a path is allowed. Grants cascade: a ".read" or ".write" that holds
// at a location or any of its ancestors allows the access; nothing below can take it back. A location no rule
// grants is refused. "$name" keys match any key and bind it as $name. Conditions are expressions over auth
// (null when signed out; auth.uid), $variables, now (server milliseconds), root, data and newData (stored data at
// the rule's location and the data the write would leave there: .child(path), .parent(), .exists(), .val(),
// .hasChild(key), .isString(), .isNumber(), .isBoolean()), text and number literals, true, false, null,
// == != < <= > >= + - && || ! and parentheses; text values have .length, .contains(), .beginsWith(),
// .endsWith(). A condition that fails to evaluate (wrong types, missing data) is false. ".indexOn" names the
// children (a child path, or a list of them) the database keeps ordered at a location for its queries.
// An immutable value once parsed: copy it freely and call it from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace platform::cloud {

// Stored data as a rule sees it, addressed by keys from the root. The database passes its tree; a service
// without data (storage) passes nothing, and data-based conditions then see null.
class RuleData {
public:
    virtual ~RuleData() = default;
    virtual bool exists(const std::vector<std::string>& path) const = 0;
    // The value at path: null, boolean, number, text, or an object for a node with children.
    virtual nlohmann::json value(const std::vector<std::string>& path) const = 0;
};

struct RuleRequest {
    std::vector<std::string> path;      // the location read or written, keys from the root
    std::optional<std::string> uid;     // the authenticated user; nothing when signed out
    const RuleData* data = nullptr;     // the stored data, or nullptr
    const RuleData* newData = nullptr;  // the data after the write (writes only), or nullptr
    int64_t nowMs = 0;
};

enum class RuleAccess { Read, Write };

// The children a location keeps ordered (".indexOn"): pattern is the location's keys from the root, "$name" for
// a wildcard; each child path is its keys joined by "/" ("details/timestamp_creation"), ".value" for the children's
// own values.
struct RuleIndex {
    std::vector<std::string> pattern;
    std::vector<std::string> childPaths;
};

class RuleSet {
public:
    // Allows everything: the state of a service before the application sets its rules.
    RuleSet();

    // The rule set of {"rules": {...}}. DatabaseError::InvalidArgument naming the location and the fault for anything else: a
    // condition that does not parse, a rule that is neither text nor boolean, two $wildcards at one level,
    // an unknown ".rule".
    static Result<RuleSet> parse(const nlohmann::json& json);
    static Result<RuleSet> parse(std::string_view jsonText);

    bool allows(RuleAccess access, const RuleRequest& request) const;
    bool allowsEverything() const { return tree_ == nullptr; }

    // The indexed child paths of the location at path (wildcards match any key), empty when it has none.
    std::vector<std::string> indexedOn(const std::vector<std::string>& path) const;
    // Every location that declares an index, parents before children.
    std::vector<RuleIndex> indexes() const;

    // "a/b/c" as keys (empty parts dropped), for services that address by path text.
    static std::vector<std::string> splitPath(std::string_view path);

    struct Tree;

private:
    explicit RuleSet(std::shared_ptr<const Tree> tree) : tree_(std::move(tree)) {}
    std::shared_ptr<const Tree> tree_;
};

}  // namespace platform::cloud
