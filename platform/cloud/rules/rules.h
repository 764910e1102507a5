#pragma once
// Access rules shared by the cloud services (database and storage). A rule set is parsed once from JSON such as
//   {"rules": {"users": {"$uid": {".read": "auth != null", ".write": "auth.uid == $uid"}}}}
// and then answers whether a read or write at a path is allowed. Grants cascade: a ".read" or ".write" that holds
// at a location or any of its ancestors allows the access; nothing below can take it back. A location no rule
// grants is refused. A granted write must also pass every ".validate" that applies to the data it leaves: those
// at the written location's ancestors, at the location and below it, wherever the new data exists (validation
// does not cascade: each one must hold, and a write that removes data validates nothing there). "$name" keys
// match any key and bind it as $name. Conditions are expressions over auth (null when signed out; auth.uid
// from the verified identity token, auth.token.email only once the address is verified), $variables, now (server milliseconds), root, data and
// newData (stored data at the rule's location and the data the write would leave there: .child(path),
// .parent(), .exists(), .val(), .hasChild(key), .hasChildren(), .hasChildren(['a', 'b']), .numChildren(),
// .isString(), .isNumber(), .isBoolean()), text and number literals, lists of them in [ ], true, false, null,
// == != < <= > >= + - && || ! and parentheses; text values have .length (their UTF-8 bytes; no other value
// has one, an object's child of that name included), .contains(), .beginsWith(), .endsWith(), .sha256()
// (the lower-case hex digest of their UTF-8 bytes: a key any text can be looked up by) and .matches(/re/)
// (whether an ECMAScript regular expression, over the UTF-8 bytes, matches somewhere in the text; a text of
// more than 4096 bytes fails). A condition that fails to evaluate (wrong types, missing data) is false. One
// that cannot mean what the language means is refused when the rules load: newData in a .read, a snapshot
// compared, combined or standing as a value (its value is .val()), a member of anything but auth (uid,
// provider, token), auth.token or a text's length, a method its object lacks or arguments it does not take, a
// condition that is no true or false.
// ".indexOn" names the children (a child path, or a list of them) the database keeps ordered at a location for
// its queries.
// Several files may be loaded as one rule set, each owning the top-level branches it names.
// An immutable value once parsed: copy it freely and call it from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace platform::cloud {

// Stored data as a rule sees it, addressed by keys from the root. The database passes its tree; the storage
// passes the file found at the request's path and the one a write would leave there, and the database's tree
// for root.
class RuleData {
public:
    virtual ~RuleData() = default;
    virtual bool exists(const std::vector<std::string>& path) const = 0;
    // The value at path: null, boolean, number, text, or an object for a node with children.
    virtual nlohmann::json value(const std::vector<std::string>& path) const = 0;
    // The number of children and their keys at path; by default taken from value(), which a service holding
    // large nodes should not have to build for a count.
    virtual size_t numChildren(const std::vector<std::string>& path) const;
    virtual std::vector<std::string> childKeys(const std::vector<std::string>& path) const;
};

struct RuleRequest {
    std::vector<std::string> path;      // the location read or written, keys from the root
    std::optional<std::string> uid;     // the authenticated user; nothing when signed out
    const RuleData* data = nullptr;     // the stored data, or nullptr
    const RuleData* newData = nullptr;  // the data after the write (writes only), or nullptr
    int64_t nowMs = 0;
    std::string email;  // auth.token.email: the caller's e-mail address once its owner proved it, "" otherwise
    // What `root` reads when it is not data's tree (storage rules read the database's), or nullptr.
    const RuleData* root = nullptr;
};

// One file of rules ({"rules": {...}}) and the name errors give it.
struct RuleFile {
    std::string name;
    nlohmann::json json;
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

    // Deepest nesting of locations a rule set may have (below "rules"), and of a condition's parts: far
    // beyond any path the services take, and shallow enough to be walked without exhausting a stack.
    static constexpr int kMaxDepth = 64;

    // The rule set of {"rules": {...}}. DatabaseError::InvalidArgument naming the location and the fault for anything else: a
    // condition that does not parse, a rule that is neither text nor boolean, two $wildcards at one level,
    // an unknown ".rule", a key no stored key can be (empty, or holding . # $ [ ] / or a control character,
    // but for a wildcard's leading "$"), locations or a condition nested deeper than kMaxDepth.
    static Result<RuleSet> parse(const nlohmann::json& json);
    static Result<RuleSet> parse(std::string_view jsonText);
    // Several files as one rule set, each owning the top-level branches it names. InvalidArgument naming the
    // file for one that does not parse, for a branch two files claim, and, when there are several, for a file
    // with rules at the root or a top-level $wildcard (either would reach the other files' branches).
    static Result<RuleSet> parse(const std::vector<RuleFile>& files);

    bool allows(RuleAccess access, const RuleRequest& request) const;
    bool allowsEverything() const { return tree_ == nullptr; }

    // The indexed child paths of the location at path (wildcards match any key), empty when it has none.
    std::vector<std::string> indexedOn(const std::vector<std::string>& path) const;
    // Every location that declares an index, parents before children.
    std::vector<RuleIndex> indexes() const;

    // "a/b/c" as keys (empty parts dropped), for services that address by path text.
    static std::vector<std::string> splitPath(std::string_view path);
    // The keys of path added to keys: a condition's child("a/b") extends a path without a list of its own.
    static void appendPath(std::string_view path, std::vector<std::string>& keys);

    struct Tree;

private:
    // Whether a ".read" or ".write" on the path to the request's location holds.
    bool grants(RuleAccess access, const RuleRequest& request) const;

    explicit RuleSet(std::shared_ptr<const Tree> tree) : tree_(std::move(tree)) {}
    std::shared_ptr<const Tree> tree_;
};

}  // namespace platform::cloud
