#pragma once
// One stored object (a row of an entity), handed out by the store's context. A handle: copies refer to
// the same object, and a change made through any copy is written by the context before its next fetch,
// count or save, so fetches see it at once. Use objects under the store lock, like the context.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/store/value.h"

namespace platform::store {

struct ObjectState;

class Object {
public:
    const std::string& entityName() const;
    // The object's identity in the file; 0 while its insert has not reached the file.
    int64_t rowId() const;
    bool isDeleted() const;

    // The attribute's value; null for an attribute that is unset or not declared.
    const Value& value(std::string_view attribute) const;
    // The attribute's value when it is set and of that type, else none.
    std::optional<std::string> text(std::string_view attribute) const;
    std::optional<int64_t> integer(std::string_view attribute) const;
    std::optional<double> real(std::string_view attribute) const;
    std::optional<bool> boolean(std::string_view attribute) const;
    std::optional<Bytes> bytes(std::string_view attribute) const;

    // Changes one attribute (null clears it). Refuses an undeclared attribute, a value of another type
    // (an integer for a real attribute is accepted), a deleted object and one whose store is gone.
    OptionalError set(std::string_view attribute, Value value);

    // The same stored object (same handle, or the same row of the same entity).
    bool operator==(const Object& other) const;

private:
    friend class Context;
    explicit Object(std::shared_ptr<ObjectState> state) : state_(std::move(state)) {}
    template <class T>
    std::optional<T> typed(std::string_view attribute) const;

    std::shared_ptr<ObjectState> state_;
};

}  // namespace platform::store
