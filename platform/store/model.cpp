/*
 * Validates entity declarations and the values meant for their attributes. Model::add() checks an
 * entity's names, then its attributes, then its indexes, and stores it as a shared constant that
 * entity() finds by name. fitValue() does the matching check for a single value against an
 * attribute's declared type.
 */
#include "platform/store/model.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/store/store_error.h"

namespace platform::store {
namespace {

constexpr size_t kMaxNameLength = 64;

// Accepts 1 to 64 letters, digits and underscores, not starting with a digit. SQLite reserves the
// sqlite_ prefix and uses rowid, oid and _rowid_ for the row id. Its names ignore case, so the
// test uses a lower-case copy: "RowID" is refused, "row_id" passes.
bool isIdentifier(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    // The cast matters because isalpha and isdigit are undefined for negative values, which a
    // plain char can hold.
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!letter(name.front())) return false;
    if (!std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); })) return false;
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("sqlite_", 0) != 0 && lower != "rowid" && lower != "oid" && lower != "_rowid_";
}

OptionalError badName(const std::string& what, const std::string& name) {
    return storeError(StoreErrorCode::Model, what + " \"" + name + "\" is not a plain identifier");
}

}  // namespace

std::optional<size_t> Entity::attributeIndex(std::string_view attributeName) const {
    // The match is exact, including case, and the index is a position in declaration order.
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == attributeName) return i;
    }
    return std::nullopt;
}

const char* typeName(AttributeType type) {
    switch (type) {
        case AttributeType::Text: return "text";
        case AttributeType::Integer: return "integer";
        case AttributeType::Real: return "real";
        case AttributeType::Boolean: return "boolean";
        case AttributeType::Bytes: return "bytes";
    }
    return "unknown";
}

Result<Value> fitValue(const Entity& entity, const Attribute& attribute, Value value) {
    // Null fits every attribute, whatever its type.
    if (isNull(value)) return Result<Value>::success(std::move(value));
    // The only conversion made: integer 3 for a real attribute becomes 3.0. The reverse is
    // refused, so 3.0 does not fit an integer attribute. Integers beyond 2^53 may be rounded.
    if (attribute.type == AttributeType::Real && std::holds_alternative<int64_t>(value)) {
        // Turned in place and passed on as the other values are: a new value made here for the result leads
        // GCC (sanitized) to take its unused alternatives for read unset.
        value = static_cast<double>(std::get<int64_t>(value));
        return Result<Value>::success(std::move(value));
    }
    const bool fits = (attribute.type == AttributeType::Text && std::holds_alternative<std::string>(value)) ||
                      (attribute.type == AttributeType::Integer && std::holds_alternative<int64_t>(value)) ||
                      (attribute.type == AttributeType::Real && std::holds_alternative<double>(value)) ||
                      (attribute.type == AttributeType::Boolean && std::holds_alternative<bool>(value)) ||
                      (attribute.type == AttributeType::Bytes && std::holds_alternative<Bytes>(value));
    if (fits) return Result<Value>::success(std::move(value));
    return Result<Value>::failure(storeError(StoreErrorCode::Model, entity.name + "." + attribute.name +
                                                                        " holds " + typeName(attribute.type) +
                                                                        " values"));
}

OptionalError Model::add(Entity entity) {
    if (!isIdentifier(entity.name)) return badName("entity", entity.name);
    // this-> is needed because the parameter hides the method of the same name.
    if (this->entity(entity.name)) {
        return storeError(StoreErrorCode::Model, "entity \"" + entity.name + "\" is declared twice");
    }
    // Filled while looking for duplicate attributes, then used to check the indexes, so the
    // attribute loop must come first.
    std::set<std::string> seen;
    for (const Attribute& attribute : entity.attributes) {
        if (!isIdentifier(attribute.name)) return badName("attribute", entity.name + "." + attribute.name);
        if (!seen.insert(attribute.name).second) {
            return storeError(StoreErrorCode::Model,
                              "attribute \"" + entity.name + "." + attribute.name + "\" is declared twice");
        }
    }
    for (const auto& index : entity.indexes) {
        if (index.empty()) return storeError(StoreErrorCode::Model, "an index of " + entity.name + " is empty");
        for (const std::string& name : index) {
            if (!seen.count(name)) {
                return storeError(StoreErrorCode::Model,
                                  "an index of " + entity.name + " names the undeclared attribute \"" + name + "\"");
            }
        }
    }
    // Reached only when every check has passed, so a refused entity leaves the model unchanged.
    // Shared ownership lets objects keep their entity, and growing the vector does not move it.
    entities_.push_back(std::make_shared<const Entity>(std::move(entity)));
    return std::nullopt;
}

std::shared_ptr<const Entity> Model::entity(std::string_view name) const {
    for (const auto& entity : entities_) {
        if (entity->name == name) return entity;
    }
    // Null means unknown, which add() relies on to detect a name declared twice.
    return nullptr;
}

}  // namespace platform::store
