#pragma once
// Each expression of rule files weakened in turn, to find the conditions no table of roles notices. Weakenings
// come in classes (weakeningKinds()): the whole expression ("whole": a grant to "auth != null", "true" where it
// was that already; a ".validate" to true), and finer ones made through the rules parser's own tree of the
// condition, each loosening one part of it: a conjunct dropped where it refuses ("conjunct": one side of an
// "&&" that must hold; "disjunct": one side of an "||" under a "!"), a numeric bound moved by one the way
// that lets more through, both ways for an equality ("bound"), a comparison of ids or keys made to hold ("id":
// one side auth.uid, a $variable, or an id's value), each comparison's operator widened to the next that lets
// more through ("comparison": "<" to "<=", "==" to "<=" and ">=" but not below the empty text, before which
// none sorts, "!=" to holding; the other way under a "!"), and swapped ("<" to ">", "<=" to ">=", "==" to
// "!=" and back), each presence asked of the data (exists(), hasChild(), hasChildren()) made to hold where it
// must and negated ("exists"), each comparison with now loosened by a minute into the future or the past
// ("now"), and a grant below another grant removed ("child grant"). A part made to hold where the conjunct
// class drops it already is not made twice. A swap or a negation lets other requests through rather than
// more: the walk asks for a difference either way.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace tandivo::test {

struct RuleWeakening {
    std::string kind;      // its class, one of weakeningKinds()
    std::string name;      // the file, the expression's keys below "rules" and, for finer ones, what changed:
                           // "database.rules.json:a/$b/.validate without newData.isString()"
    std::string file;      // the rule file's name
    std::string location;  // the keys below "rules" holding the expression, joined by "/"
    nlohmann::json::json_pointer expression;
    nlohmann::json weakened;  // the expression's new text or value; null removes it
};

// The classes in the order the walk counts them.
const std::vector<std::string>& weakeningKinds();

// Every weakening of the named files of folder, file by file, each file's expressions in key order, each
// expression's whole weakening first.
std::vector<RuleWeakening> weakeningsOf(const std::filesystem::path& folder, const std::vector<std::string>& files);

// Copies every file of folder into into, the weakening's expression weakened in its file.
platform::OptionalError writeWeakened(const std::filesystem::path& folder, const RuleWeakening& weakening,
                                      const std::filesystem::path& into);

}  // namespace tandivo::test
