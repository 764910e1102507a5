// The search for a witness write (or read) between the rules as they are and a weakened copy.
#include "tests/core/rule_witness_search.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/rules/detail/expression.h"
#include "platform/cloud/storage/detail/file_rule_data.h"
#include "platform/cloud/storage/metadata.h"
#include "tests/core/rule_roles_scene.h"

namespace tandivo::test {
namespace {

using nlohmann::json;
using platform::cloud::RuleAccess;
using platform::cloud::RuleData;
using platform::cloud::RuleExpression;
using platform::cloud::RuleRequest;
using platform::cloud::RuleScope;
using platform::cloud::RuleSet;
using platform::cloud::StorageMetadata;
using Keys = std::vector<std::string>;
using Puts = std::vector<std::pair<Keys, json>>;

// The World time the search asks at: later than every time the trees hold.
constexpr int64_t kNowMs = 1'700'000'000'000;
constexpr int64_t kYear2100Ms = 4102444800000;
// Bounds of the search, far above what the rule files need, so that it always ends.
constexpr size_t kMaxPlaces = 12;        // concrete locations of one expression
constexpr size_t kMaxKeysPerWildcard = 4;
constexpr size_t kMaxLeaves = 40;        // parts of one stored value changed one at a time
constexpr size_t kMaxReads = 24;         // places one condition reads, changed one at a time

enum class Service { Database, Storage, Push, Video };

Service serviceOf(const std::string& file) {
    if (file.find("storage") != std::string::npos) return Service::Storage;
    if (file.starts_with("push")) return Service::Push;
    if (file.starts_with("video")) return Service::Video;
    return Service::Database;
}

struct Actor {
    std::string role;
    std::optional<std::string> uid;
    std::string email;
};

const std::vector<Actor>& actors() {
    static const std::vector<Actor> all = {
        {"owner", "owner", ""},   {"admin", "admin", ""},         {"active", "active", ""},
        {"pending", "pending", ""}, {"left", "left", ""},         {"outsider", "outsider", ""},
        {"verified", "verified", "member@example.com"},          {"nobody", std::nullopt, ""},
    };
    return all;
}

std::string joined(const Keys& keys) {
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty()) text += '/';
        text += key;
    }
    return text;
}

bool isPrefix(const Keys& prefix, const Keys& of) {
    return prefix.size() <= of.size() && std::equal(prefix.begin(), prefix.end(), of.begin());
}

const json* find(const json& root, const Keys& path, size_t from = 0) {
    const json* node = &root;
    for (size_t i = from; i < path.size(); ++i) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(path[i]);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

json lookup(const json& root, const Keys& path, size_t from = 0) {
    const json* node = find(root, path, from);
    return node ? *node : json();
}

// Makes value what the database keeps: no empty objects, no nulls. In place: moving each node out and back
// cost more than the pruning.
void prune(json& value) {
    if (!value.is_object()) return;
    for (auto it = value.begin(); it != value.end();) {
        prune(*it);
        it = it->is_null() ? value.erase(it) : std::next(it);
    }
    if (value.empty()) value = nullptr;
}

json pruned(json value) {
    prune(value);
    return value;
}

// value with what lies at path (below it) replaced by put (null removes).
void putInto(json& value, const Keys& path, size_t from, const json& put) {
    if (from == path.size()) {
        value = put;
        return;
    }
    if (!value.is_object()) value = json::object();
    putInto(value[path[from]], path, from + 1, put);
}

// Prunes what lies at path (below value, which holds it as putInto leaves it) and each object above it that
// the pruning leaves empty: where the rest of value keeps nothing to prune, as pruning it whole would.
void prunePath(json& value, const Keys& path, size_t from) {
    if (from == path.size()) return prune(value);
    const auto child = value.find(path[from]);
    prunePath(*child, path, from + 1);
    if (child->is_null()) value.erase(child);
    if (value.empty()) value = nullptr;
}

// path among reads, when there is a list of reads to keep.
void noteRead(std::set<Keys>* reads, const Keys& path) {
    if (reads) reads->insert(path);
}

// Whether value holds anything the database keeps: a scalar, or an object with such a child somewhere below.
bool holdsSomething(const json* value) {
    if (value == nullptr || value->is_null()) return false;
    if (!value->is_object()) return true;
    return std::any_of(value->begin(), value->end(), [](const json& child) { return holdsSomething(&child); });
}

// Whether node (the base tree's, depth keys below the path asked) keeps anything once each of puts (keys below
// that path, none within another) replaces what lies at it.
bool keptBeside(const json* node, const std::vector<Keys>& puts, size_t depth) {
    if (node == nullptr || node->is_null()) return false;
    if (std::any_of(puts.begin(), puts.end(), [depth](const Keys& put) { return put.size() == depth; })) return false;  // replaced whole
    if (!node->is_object()) return puts.empty();  // a put below a value makes it an object of the put alone
    for (const auto& item : node->items()) {
        std::vector<Keys> mine;
        for (const Keys& put : puts) {
            if (put[depth] == item.key()) mine.push_back(put);
        }
        if (mine.empty() ? holdsSomething(&item.value()) : keptBeside(&item.value(), mine, depth + 1)) return true;
    }
    return false;
}

// A tree with the puts of one multi-path update over it, as the database's tree after the write; every
// place read is noted when asked. Where no put lies above or below a path, the base tree answers in place:
// the search asks millions of times, mostly of nodes no write touches, and copying them cost most of it.
class Overlay : public RuleData {
public:
    Overlay(const json& base, const Puts& puts, std::set<Keys>* reads = nullptr) : base_(base), puts_(puts), reads_(reads) {}
    bool exists(const Keys& path) const override {
        if (!touched(path)) {
            note(path);
            return holdsSomething(find(base_, path));
        }
        // Each ancestor of the written places is asked of every write: answered without building the tree.
        std::vector<Keys> below;
        for (const auto& [at, put] : puts_) {
            if (isPrefix(at, path)) return !value(path).is_null();
            if (isPrefix(path, at)) {
                if (holdsSomething(&put)) {
                    note(path);
                    return true;
                }
                below.emplace_back(at.begin() + static_cast<std::ptrdiff_t>(path.size()), at.end());
            }
        }
        for (const Keys& one : below) {
            for (const Keys& other : below) {
                if (&one != &other && isPrefix(one, other)) return !value(path).is_null();
            }
        }
        note(path);
        return keptBeside(find(base_, path), below, 0);
    }
    json value(const Keys& path) const override {
        note(path);
        // The last put at or above path replaces whatever lay there: start from it, not from a copy of the base.
        auto first = puts_.end();
        for (auto it = puts_.begin(); it != puts_.end(); ++it) {
            if (isPrefix(it->first, path)) first = it;
        }
        json found = first == puts_.end() ? lookup(base_, path) : lookup(first->second, path, first->first.size());
        for (auto it = first == puts_.end() ? puts_.begin() : std::next(first); it != puts_.end(); ++it) {
            if (isPrefix(path, it->first)) putInto(found, it->first, path.size(), it->second);
        }
        prune(found);
        return found;
    }
    size_t numChildren(const Keys& path) const override {
        if (touched(path)) return RuleData::numChildren(path);
        note(path);
        const json* node = find(base_, path);
        if (node == nullptr || !node->is_object()) return 0;
        return static_cast<size_t>(std::count_if(node->begin(), node->end(), [](const json& child) { return holdsSomething(&child); }));
    }
    std::vector<std::string> childKeys(const Keys& path) const override {
        if (touched(path)) return RuleData::childKeys(path);
        note(path);
        std::vector<std::string> keys;
        const json* node = find(base_, path);
        if (node == nullptr || !node->is_object()) return keys;
        for (const auto& item : node->items()) {
            if (holdsSomething(&item.value())) keys.push_back(item.key());
        }
        return keys;
    }

private:
    bool touched(const Keys& path) const {
        return std::any_of(puts_.begin(), puts_.end(), [&path](const auto& put) { return isPrefix(put.first, path) || isPrefix(path, put.first); });
    }
    void note(const Keys& path) const { noteRead(reads_, path); }

    const json& base_;
    const Puts& puts_;
    std::set<Keys>* reads_;
};

// Another RuleData whose reads are noted, when reads is given.
class Noting : public RuleData {
public:
    Noting(const RuleData& inner, std::set<Keys>* reads) : inner_(inner), reads_(reads) {}
    bool exists(const Keys& path) const override {
        note(path);
        return inner_.exists(path);
    }
    json value(const Keys& path) const override {
        note(path);
        return inner_.value(path);
    }
    size_t numChildren(const Keys& path) const override {
        note(path);
        return inner_.numChildren(path);
    }
    std::vector<std::string> childKeys(const Keys& path) const override {
        note(path);
        return inner_.childKeys(path);
    }

private:
    void note(const Keys& path) const { noteRead(reads_, path); }

    const RuleData& inner_;
    std::set<Keys>* reads_;
};

// The texts and numbers a condition names.
void literalsOf(const json& node, std::set<std::string>& texts, std::set<double>& numbers) {
    if (node.is_object() && node.contains("literal")) {
        const json& literal = node["literal"];
        if (literal.is_string()) texts.insert(literal.get<std::string>());
        if (literal.is_number()) numbers.insert(literal.get<double>());
        return;
    }
    if (node.is_structured()) {
        for (const json& child : node) literalsOf(child, texts, numbers);
    }
}

std::optional<RuleExpression> expressionOf(const json& rule) {
    if (rule.is_boolean()) return RuleExpression::constant(rule.get<bool>());
    if (!rule.is_string()) return std::nullopt;
    std::string error;
    return RuleExpression::parse(rule.get<std::string>(), error);
}

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

Keys keysOf(const std::string& path) { return RuleSet::splitPath(path); }

// One request of a role: a read of path, a database write of puts, or a file's upload or removal at path.
struct Request {
    bool write = false;
    Keys path;
    Puts puts;
    std::optional<StorageMetadata> fileBefore;
    std::optional<StorageMetadata> fileAfter;

    std::string shown() const {
        const auto file = [](const std::optional<StorageMetadata>& meta) {
            return meta ? "{" + meta->contentType + ", " + std::to_string(meta->size) + " bytes, by " +
                              (meta->uploader.empty() ? std::string("the World") : meta->uploader) + "}"
                        : std::string("nothing");
        };
        if (!puts.empty()) {
            std::string text = "writes";
            for (const auto& [at, value] : puts) {
                const std::string dumped = value.dump(-1, ' ', false, json::error_handler_t::replace);
                text += " " + joined(at) + " = " + (dumped.size() > 300 ? dumped.substr(0, 300) + "..." : dumped) + ";";
            }
            return text;
        }
        if (write) return "puts " + file(fileAfter) + " at " + joined(path) + " where " + file(fileBefore) + " was";
        return "reads " + joined(path) + (fileBefore ? " holding " + file(fileBefore) : "");
    }
};

class Searcher {
public:
    Searcher(const RuleWeakening& weakening, const RuleSet& shipped, const RuleSet& weakened, const json& shippedRule)
        : service_(serviceOf(weakening.file)),
          key_(weakening.expression.back()),
          shipped_(shipped),
          weakened_(weakened),
          shippedExpression_(expressionOf(shippedRule)),
          weakenedExpression_(expressionOf(weakening.weakened)),
          pattern_(keysOf(weakening.location)) {
        for (const json& rule : {shippedRule, weakening.weakened}) {
            if (!rule.is_string()) continue;
            std::string error;
            if (const auto syntax = RuleExpression::syntax(rule.get<std::string>(), error)) literalsOf(*syntax, texts_, numbers_);
        }
    }

    std::optional<RuleWitness> run(size_t& asked) {
        // A removed grant, or one weakened into nothing, lets nothing more through.
        if (!weakenedExpression_) return std::nullopt;
        for (const Actor& actor : actors()) {
            // A one-to-one of its creator alone differs from the others' trees for its creator only.
            for (const bool alone : actor.role == "owner" ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                const json& tree = RuleRolesScene::treeOf(actor.role, alone);
                for (const Keys& place : places(tree, actor)) {
                    if (searchAt(actor, tree, place)) {
                        asked = asked_;
                        return witness_;
                    }
                }
            }
        }
        asked = asked_;
        return std::nullopt;
    }

private:
    using Variables = std::map<std::string, std::string>;

    // The concrete locations of the expression: each wildcard with the keys the tree holds there, the
    // actor's id, a new key and the condition's texts.
    std::vector<Keys> places(const json& tree, const Actor& actor) const {
        std::vector<Keys> made = {{}};
        for (const std::string& key : pattern_) {
            std::vector<Keys> next;
            for (const Keys& prefix : made) {
                std::vector<std::string> options;
                if (!key.starts_with("$")) {
                    options.push_back(key);
                } else {
                    const json* node = find(tree, prefix);
                    if (node && node->is_object()) {
                        for (const auto& item : node->items()) {
                            if (options.size() < kMaxKeysPerWildcard) options.push_back(item.key());
                        }
                    }
                    options.insert(options.end(), idPool(tree, actor).begin(), idPool(tree, actor).end());
                }
                std::set<std::string> seen;
                for (const std::string& option : options) {
                    if (option.empty() || !seen.insert(option).second) continue;
                    Keys longer = prefix;
                    longer.push_back(option);
                    next.push_back(std::move(longer));
                }
            }
            made = std::move(next);
            if (made.size() > kMaxPlaces * 4) made.resize(kMaxPlaces * 4);
        }
        // Places the tree holds first.
        std::stable_partition(made.begin(), made.end(), [&tree](const Keys& place) { return find(tree, place) != nullptr; });
        if (made.size() > kMaxPlaces) made.resize(kMaxPlaces);
        return made;
    }

    // Ids a wildcard may take where the tree holds nothing: the actor's, another member's, a new one, the
    // ids of the trees' conversations and groups, the condition's texts (and each with the actor's id).
    const std::vector<std::string>& idPool(const json& tree, const Actor& actor) const {
        auto& pool = pools_[actor.role];
        if (!pool.empty()) return pool;
        if (actor.uid) pool.push_back(*actor.uid);
        pool.push_back("owner");
        pool.push_back("new");
        for (const char* holder : {"test_marsek/conversations", "apps/chat/groups"}) {
            if (const json* node = find(tree, keysOf(holder)); node && node->is_object()) {
                for (const auto& item : node->items()) pool.push_back(item.key());
            }
        }
        if (const json* node = find(tree, keysOf("test_marsek/conversations")); node && node->is_object()) {
            for (const auto& item : node->items()) {
                const json streaming = lookup(item.value(), keysOf("info/details/streamingId"));
                if (streaming.is_string()) pool.push_back(streaming.get<std::string>());
            }
        }
        for (const std::string& text : texts_) {
            if (text.empty() || text.find('/') != std::string::npos || text.size() > 64) continue;
            pool.push_back(text);
            if (actor.uid) pool.push_back(text + *actor.uid);
        }
        return pool;
    }

    Variables variablesOf(const Keys& place) const {
        Variables bound;
        for (size_t i = 0; i < pattern_.size() && i < place.size(); ++i) {
            if (pattern_[i].starts_with("$")) bound[pattern_[i]] = place[i];
        }
        return bound;
    }

    // Every value the search writes somewhere: nothing, truths, numbers around each number and time the
    // rules compare with, texts (each text of the condition, ids, names, bounds' lengths), small objects.
    const std::vector<json>& scalars(const Actor& actor) const {
        auto& made = scalars_[actor.role];
        if (!made.empty()) return made;
        made = {json(), true, false, 0, 1, -1, 2, 0.5, 1000, kNowMs, kNowMs - 1, kNowMs + 1, kNowMs - 60000, kNowMs + 60000,
                kYear2100Ms, "", "x", "a/b", "x\ny", json::object({{"x", 1}})};
        for (const Actor& each : actors()) {
            if (!each.uid) continue;
            made.push_back(*each.uid);
            made.push_back(*each.uid + " Member");
        }
        for (const std::string& text : texts_) {
            made.push_back(text);
            if (actor.uid) made.push_back(*actor.uid + " Member" + text);
        }
        for (double number : numbers_) {
            for (double near : {number - 1, number, number + 1}) {
                made.push_back(near);
                // A length around each bound, and an object that names one.
                if (near >= 0 && near <= 70000 && near == static_cast<int64_t>(near)) {
                    made.push_back(std::string(static_cast<size_t>(near), 'x'));
                    made.push_back(json::object({{"length", near}}));
                }
            }
        }
        return made;
    }

    // The value at path in tree or, where there is none, a node's of the same kind: a sibling's (beside it),
    // else one at the same place under another key of one of the expression's wildcards, with that key's
    // mentions among its texts made the path's own (a new conversation's details name it, not the other).
    json templateAt(const json& tree, const Keys& path) const {
        json stored = lookup(tree, path);
        if (!stored.is_null() || path.empty()) return stored;
        const json parent = lookup(tree, Keys(path.begin(), path.end() - 1));
        if (parent.is_object()) {
            for (const auto& item : parent.items()) {
                if (item.value().is_object()) return item.value();
            }
        }
        for (size_t at = std::min(pattern_.size(), path.size()); at-- > 0;) {
            if (!pattern_[at].starts_with("$")) continue;
            const json* holder = find(tree, Keys(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(at)));
            if (!holder || !holder->is_object()) continue;
            for (const auto& item : holder->items()) {
                Keys other = path;
                other[at] = item.key();
                if (const json* found = find(tree, other)) return renamed(*found, item.key(), path[at]);
            }
        }
        return json();
    }

    // value with every text equal to from made to.
    static json renamed(json value, const std::string& from, const std::string& to) {
        if (value.is_string() && value.get_ref<const std::string&>() == from) return to;
        if (value.is_object()) {
            for (auto& each : value) each = renamed(std::move(each), from, to);
        }
        return value;
    }

    // The leaves of value, each as its keys below value, up to kMaxLeaves.
    static void leavesOf(const json& value, Keys& at, std::vector<Keys>& found) {
        if (found.size() >= kMaxLeaves) return;
        if (!value.is_object() || value.empty()) {
            if (!at.empty()) found.push_back(at);
            return;
        }
        for (const auto& item : value.items()) {
            at.push_back(item.key());
            leavesOf(item.value(), at, found);
            at.pop_back();
        }
    }

    // The values written at path before the places the conditions read are varied: every scalar; the
    // stored (or sibling's) value as it is, without each of its parts, and with one more part beside them.
    std::vector<json> valuesAt(const json& tree, const Keys& path, const Actor& actor) const {
        std::vector<json> values = scalars(actor);
        const json base = templateAt(tree, path);
        if (!base.is_object()) return values;
        values.push_back(base);
        std::vector<Keys> leaves;
        Keys at;
        leavesOf(base, at, leaves);
        for (const Keys& leaf : leaves) {
            json without = base;
            putInto(without, leaf, 0, json());
            values.push_back(pruned(std::move(without)));
        }
        json more = base;
        more["x"] = 1;
        values.push_back(std::move(more));
        return values;
    }

    // Where the expression may be asked: for a grant, at its place and below; for a ".validate", also
    // above, where a write leaves data at its place.
    std::vector<Keys> targets(const json& tree, const Keys& place) const {
        std::vector<Keys> found = {place};
        const json stored = templateAt(tree, place);
        if (stored.is_object()) {
            size_t children = 0;
            for (const auto& item : stored.items()) {
                if (children++ >= 6) break;
                Keys below = place;
                below.push_back(item.key());
                found.push_back(std::move(below));
            }
        }
        if (key_ == ".validate") {
            for (size_t up = 1; up <= 2 && up < place.size(); ++up) found.emplace_back(place.begin(), place.end() - up);
        }
        return found;
    }

    RuleRequest requestOf(const Actor& actor, const Keys& path) const {
        RuleRequest request;
        request.path = path;
        request.uid = actor.uid;
        request.email = actor.email;
        request.nowMs = kNowMs;
        return request;
    }

    // Whether the weakened expression holds at place for request and the shipped one does not; the places
    // either read (through data and root, and through newData) are noted.
    bool expressionsDiffer(const RuleRequest& request, const Keys& place, std::set<Keys>* readBefore,
                           std::set<Keys>* readAfter) const {
        const Variables variables = variablesOf(place);
        const Noting before(*request.data, readBefore);
        std::optional<Noting> after;
        if (request.newData) after.emplace(*request.newData, readAfter);
        std::optional<Noting> root;
        if (request.root) root.emplace(*request.root, readBefore);
        RuleRequest noted = request;
        noted.data = &before;
        noted.newData = after ? &*after : nullptr;
        noted.root = root ? &*root : nullptr;
        const RuleScope scope{noted, place, variables};
        const bool weakenedHolds = weakenedExpression_->holds(scope);
        const bool shippedHolds = shippedExpression_ && shippedExpression_->holds(scope);
        return weakenedHolds != shippedHolds;
    }

    // Asks request of both rule sets, once the expressions differ at place: a witness when the weakened
    // copy lets it through and the rules refuse it.
    bool ask(const Actor& actor, const json& tree, const Request& request, const Keys& place,
             std::set<Keys>* readBefore = nullptr, std::set<Keys>* readAfter = nullptr) {
        ++asked_;
        const Puts none;
        const Overlay database(tree, none);
        if (service_ == Service::Database) {
            const Overlay after(tree, request.puts);
            if (request.write) {
                // A ".validate" holds only where the write leaves data.
                if (key_ == ".validate" && !after.exists(place)) return false;
                RuleRequest probe = requestOf(actor, request.puts.front().first);
                probe.data = &database;
                probe.newData = &after;
                if (!expressionsDiffer(probe, place, readBefore, readAfter)) return false;
                const auto allows = [&](const RuleSet& rules) {
                    return std::all_of(request.puts.begin(), request.puts.end(), [&](const auto& put) {
                        RuleRequest each = requestOf(actor, put.first);
                        each.data = &database;
                        each.newData = &after;
                        return rules.allows(RuleAccess::Write, each);
                    });
                };
                return found(actor, request, allows(weakened_), allows(shipped_));
            }
            RuleRequest read = requestOf(actor, request.path);
            read.data = &database;
            if (!expressionsDiffer(read, place, readBefore, readAfter)) return false;
            return found(actor, request, weakened_.allows(RuleAccess::Read, read), shipped_.allows(RuleAccess::Read, read));
        }
        if (service_ == Service::Storage) {
            const std::string path = joined(request.path);
            const platform::cloud::StoredFileRuleData before(path, request.fileBefore);
            const platform::cloud::StoredFileRuleData after(path, request.fileAfter);
            RuleRequest asked = requestOf(actor, request.path);
            asked.data = &before;
            if (request.write) asked.newData = &after;
            asked.root = &database;
            if (request.write && key_ == ".validate" && !after.exists(place)) return false;
            if (!expressionsDiffer(asked, place, readBefore, readAfter)) return false;
            const RuleAccess access = request.write ? RuleAccess::Write : RuleAccess::Read;
            return found(actor, request, weakened_.allows(access, asked), shipped_.allows(access, asked));
        }
        // Push topics and video sessions read the database through data and root alike.
        RuleRequest read = requestOf(actor, request.path);
        read.data = &database;
        read.root = &database;
        if (!expressionsDiffer(read, place, readBefore, readAfter)) return false;
        return found(actor, request, weakened_.allows(RuleAccess::Read, read), shipped_.allows(RuleAccess::Read, read));
    }

    // A witness when the two rule sets answer request otherwise.
    bool found(const Actor& actor, const Request& request, bool weakenedAllows, bool shippedAllows) {
        if (weakenedAllows == shippedAllows) return false;
        witness_ = RuleWitness{actor.role, request.shown() + changedBefore_, weakenedAllows};
        return true;
    }

    // The search at one concrete place of the expression, on tree and then on the tree without, or with
    // another value at, each place the conditions read before the request.
    bool searchAt(const Actor& actor, const json& tree, const Keys& place) {
        std::set<Keys> readBefore;
        if (searchOn(actor, tree, place, &readBefore, true)) return true;
        // Each changed tree is the database's (tree pruned) with one place changed, as pruning the changed tree
        // whole leaves it: the change is made in one copy and undone after, where copying and pruning the
        // whole tree for each cost a fifth of the search.
        json other = prunedTree(tree);
        size_t changed = 0;
        for (const Keys& read : readBefore) {
            if (changed++ >= kMaxReads || read.empty()) break;
            const Keys replaced = replacedBy(other, read);
            const json* stored = find(other, replaced);
            const json kept = stored ? *stored : json();
            for (const json& value : dependencyValues(actor, tree, read)) {
                putInto(other, read, 0, value);
                // Only the path put along needs pruning: the rest of the tree keeps nothing to prune.
                prunePath(other, read, 0);
                bool witnessed = false;
                if (!other.is_null()) {
                    const std::string dumped = value.dump(-1, ' ', false, json::error_handler_t::replace);
                    changedBefore_ = ", where " + joined(read) + (value.is_null() ? " was removed" : " was " + dumped.substr(0, 200)) + " before";
                    witnessed = searchOn(actor, other, place, nullptr, false);
                }
                if (witnessed) return true;
                putInto(other, replaced, 0, kept);
                if (kept.is_null()) prunePath(other, replaced, 0);
            }
        }
        changedBefore_.clear();
        return false;
    }

    // tree as the database keeps it, pruned once for each tree asked.
    const json& prunedTree(const json& tree) {
        auto found = prunedTrees_.find(&tree);
        if (found == prunedTrees_.end()) found = prunedTrees_.emplace(&tree, pruned(tree)).first;
        return found->second;
    }

    // The node of tree (pruned) that a value put at path replaces: the one at path, or the first along it
    // that is no object (a text put below becomes an object of the put alone) or that tree lacks. Putting
    // back what it held, and pruning it away when it held nothing, restores tree.
    static Keys replacedBy(const json& tree, const Keys& path) {
        const json* node = &tree;
        for (size_t depth = 0; depth < path.size(); ++depth) {
            if (!node->is_object()) return Keys(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth));
            const auto child = node->find(path[depth]);
            if (child == node->end()) return Keys(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(depth) + 1);
            node = &*child;
        }
        return path;
    }

    // The values a place the conditions depend on is given before the request: a few of every kind, and a
    // stored node without each of its parts.
    std::vector<json> dependencyValues(const Actor& actor, const json& tree, const Keys& at) const {
        std::vector<json> values = fewValues(actor);
        const json stored = lookup(tree, at);
        if (stored.is_object()) {
            for (const auto& item : stored.items()) {
                json without = stored;
                without.erase(item.key());
                values.push_back(std::move(without));
            }
        }
        return values;
    }

    bool searchOn(const Actor& actor, const json& tree, const Keys& place, std::set<Keys>* readBefore, bool wide) {
        switch (service_) {
        case Service::Database: return searchDatabase(actor, tree, place, readBefore, wide);
        case Service::Storage: return searchStorage(actor, tree, place, readBefore, wide);
        case Service::Push:
        case Service::Video: return ask(actor, tree, Request{false, place, {}, {}, {}}, place, readBefore);
        }
        return false;
    }

    bool searchDatabase(const Actor& actor, const json& tree, const Keys& place, std::set<Keys>* readBefore, bool wide) {
        if (key_ == ".read") {
            for (const Keys& target : targets(tree, place)) {
                if (ask(actor, tree, Request{false, target, {}, {}, {}}, place, readBefore)) return true;
            }
            return false;
        }
        for (const Keys& target : targets(tree, place)) {
            const json seed = templateAt(tree, target);
            const std::vector<json> values = wide ? valuesAt(tree, target, actor) : std::vector<json>{seed, json()};
            for (const json& value : values) {
                if (ask(actor, tree, Request{true, target, {{target, value}}, {}, {}}, place, readBefore)) return true;
            }
            // From the application's value (or a sibling's), each place the conditions read through newData
            // given each value; and the places that reveals, once more, given a few.
            std::set<Keys> reads;
            const Request request{true, target, {{target, seed}}, {}, {}};
            ask(actor, tree, request, place, nullptr, &reads);
            std::vector<std::pair<Request, std::set<Keys>>> revealed;
            if (varyReads(actor, tree, place, request, reads, wide ? scalars(actor) : fewValues(actor), &revealed)) return true;
            for (const auto& [more, newReads] : revealed) {
                if (varyReads(actor, tree, place, more, newReads, fewValues(actor), nullptr)) return true;
            }
        }
        return false;
    }

    // A few values of every kind, for the second round of reads and for the trees changed before a write.
    std::vector<json> fewValues(const Actor& actor) const {
        std::vector<json> values = {json(), "", "x", 0, 1, kNowMs, kNowMs + 60000, true, json::object({{"x", 1}})};
        if (actor.uid) values.push_back(*actor.uid);
        for (const std::string& text : texts_) {
            if (text.size() <= 64) values.push_back(text);
        }
        return values;
    }

    // request with each place of reads (read through newData) given each of values: inside the written
    // value, or as one more path of a multi-path update. Each variation that reads places reads did not is
    // kept in revealed, when given, up to a bound.
    bool varyReads(const Actor& actor, const json& tree, const Keys& place, const Request& request, const std::set<Keys>& reads,
                   const std::vector<json>& values, std::vector<std::pair<Request, std::set<Keys>>>* revealed) {
        size_t varied = 0;
        for (const Keys& read : reads) {
            if (varied++ >= kMaxReads || read.empty()) break;
            for (const json& value : values) {
                Request more = request;
                const Keys& written = request.puts.front().first;
                if (isPrefix(written, read)) {
                    putInto(more.puts.front().second, read, written.size(), value);
                    more.puts.front().second = pruned(std::move(more.puts.front().second));
                } else if (isPrefix(read, written)) {
                    continue;  // above the write: one update holds no path beside one of its own ancestors
                } else {
                    bool merged = false;
                    for (auto& [at, put] : more.puts) {
                        if (isPrefix(at, read)) {
                            putInto(put, read, at.size(), value);
                            put = pruned(std::move(put));
                            merged = true;
                        }
                    }
                    if (!merged) more.puts.emplace_back(read, value);
                }
                std::set<Keys> newReads;
                if (ask(actor, tree, more, place, nullptr, revealed ? &newReads : nullptr)) return true;
                if (!revealed || revealed->size() >= kMaxReads) continue;
                std::erase_if(newReads, [&reads](const Keys& each) { return reads.contains(each); });
                if (!newReads.empty()) revealed->emplace_back(std::move(more), std::move(newReads));
            }
        }
        return false;
    }

    // Files of every content type and of sizes around each bound, uploaded over a file of each uploader or over
    // none; on a tree changed before the request (not wide), of one small size.
    bool searchStorage(const Actor& actor, const json& tree, const Keys& place, std::set<Keys>* readBefore, bool wide) {
        std::set<int64_t> sizes = {1};
        if (wide) sizes.insert({0, 1024, 100 * 1024 * 1024 + 1});
        for (double number : wide ? numbers_ : std::set<double>{}) {
            for (double near : {number - 1, number, number + 1}) {
                if (near >= 0 && near < 1e12) sizes.insert(static_cast<int64_t>(near));
            }
        }
        std::set<std::string> types = {"image/jpeg", "image/png", "application/octet-stream", "application/pdf", "video/mp4",
                                       "text/html", ""};
        for (const std::string& text : texts_) {
            if (text.find('/') != std::string::npos && text.size() <= 64) types.insert(text);
        }
        std::vector<std::optional<StorageMetadata>> before = {std::nullopt};
        for (const std::string& uploader : {std::string(), std::string("owner"), actor.uid.value_or("")}) {
            before.push_back(StorageMetadata{joined(place), place.empty() ? "" : place.back(), "image/jpeg", 100, 1000, uploader});
        }
        std::vector<std::optional<StorageMetadata>> after = {std::nullopt};
        for (int64_t size : sizes) {
            for (const std::string& type : types) {
                after.push_back(StorageMetadata{joined(place), place.empty() ? "" : place.back(), type, size, kNowMs, actor.uid.value_or("")});
            }
        }
        for (const auto& stored : before) {
            if (key_ == ".read") {
                if (ask(actor, tree, Request{false, place, {}, stored, {}}, place, readBefore)) return true;
                continue;
            }
            for (const auto& left : after) {
                if (ask(actor, tree, Request{true, place, {}, stored, left}, place, readBefore)) return true;
            }
        }
        return false;
    }

    const Service service_;
    const std::string key_;
    const RuleSet& shipped_;
    const RuleSet& weakened_;
    const std::optional<RuleExpression> shippedExpression_;
    const std::optional<RuleExpression> weakenedExpression_;
    const Keys pattern_;
    std::set<std::string> texts_;
    std::set<double> numbers_;
    mutable std::map<std::string, std::vector<std::string>> pools_;  // by role
    mutable std::map<std::string, std::vector<json>> scalars_;       // by role
    std::map<const json*, json> prunedTrees_;                        // prunedTree() of each tree asked
    size_t asked_ = 0;
    std::string changedBefore_;  // the change of the tree the requests are asked on, shown with a witness
    std::optional<RuleWitness> witness_;
};

std::optional<RuleSet> parsedFile(const std::filesystem::path& file) {
    const json rules = readJson(file);
    if (rules.is_discarded()) return std::nullopt;
    auto parsed = RuleSet::parse(std::vector<platform::cloud::RuleFile>{{file.filename().string(), rules}});
    if (!parsed.ok()) return std::nullopt;
    return std::move(*parsed.value);
}

}  // namespace

RuleWitnessSearch::RuleWitnessSearch(std::filesystem::path shippedFolder) : shipped_(std::move(shippedFolder)) {}

std::optional<RuleWitness> RuleWitnessSearch::find(const RuleWeakening& weakening, const std::filesystem::path& weakenedFolder,
                                                   size_t& asked) const {
    asked = 0;
    auto shipped = parsed_.find(weakening.file);
    if (shipped == parsed_.end()) {
        auto parsed = parsedFile(shipped_ / weakening.file);
        if (!parsed) return RuleWitness{"", "the rules as they are do not parse"};
        shipped = parsed_.emplace(weakening.file, std::move(*parsed)).first;
    }
    const auto weakened = parsedFile(weakenedFolder / weakening.file);
    if (!weakened) return RuleWitness{"", "the weakened copy does not parse"};
    const json shippedRules = readJson(shipped_ / weakening.file);
    const json shippedRule = shippedRules.contains(weakening.expression) ? shippedRules[weakening.expression] : json();
    return Searcher(weakening, shipped->second, *weakened, shippedRule).run(asked);
}

}  // namespace tandivo::test
