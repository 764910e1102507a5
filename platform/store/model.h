#pragma once
// The declared shape of a store: its entities, their typed attributes and their indexes. Built once in
// code before the store opens; the store keeps it read-only, so it is safe to read from any thread.
// Entity and attribute names are the only names that ever reach SQL, so the model admits only plain
// identifiers.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/value.h"

namespace platform::store {

enum class AttributeType { Text, Integer, Real, Boolean, Bytes };

struct Attribute {
    std::string name;
    AttributeType type = AttributeType::Text;
};

struct Entity {
    std::string name;
    std::vector<Attribute> attributes;
    // Each index lists attribute names in index order (equality columns first).
    std::vector<std::vector<std::string>> indexes;

    std::optional<size_t> attributeIndex(std::string_view attributeName) const;
};

// "text", "integer", ... for error messages.
const char* typeName(AttributeType type);

// The value as an attribute of that type stores it (an integer given for a real becomes a real), or an
// error naming the attribute when the value does not fit. Null fits every type.
Result<Value> fitValue(const Entity& entity, const Attribute& attribute, Value value);

class Model {
public:
    // Adds an entity. Refuses names that are not identifiers ([A-Za-z_][A-Za-z0-9_]*, at most 64
    // characters, not starting with "sqlite_", not a row-id alias), a repeated entity or attribute name,
    // and an index over an undeclared attribute.
    OptionalError add(Entity entity);

    // The entity of that name, or nullptr. Pointers stay valid as long as any copy of the model lives.
    std::shared_ptr<const Entity> entity(std::string_view name) const;
    const std::vector<std::shared_ptr<const Entity>>& entities() const { return entities_; }

private:
    std::vector<std::shared_ptr<const Entity>> entities_;
};

}  // namespace platform::store
