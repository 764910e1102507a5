/*
 * Reads and changes one row's values through the ObjectState that copies of a handle share. A
 * getter turns the attribute name into its position in the entity and reads that slot of values. A
 * change goes through set, which takes the store lock, fits the value to the attribute, marks the
 * slot changed and queues the state in the context's pending list.
 */
#include "platform/store/object.h"

#include <mutex>

#include "platform/store/object_state.h"
#include "platform/store/store_error.h"

namespace platform::store {

const std::string& Object::entityName() const { return state_->entity->name; }

int64_t Object::rowId() const { return state_->rowId; }

bool Object::isDeleted() const { return state_->deleted; }

const Value& Object::value(std::string_view attribute) const {
    // Static because value returns a reference, which must outlive the call.
    static const Value kNull;
    const auto index = state_->entity->attributeIndex(attribute);
    return index ? state_->values[*index] : kNull;
}

template <class T>
std::optional<T> Object::typed(std::string_view attribute) const {
    // Only the exact stored type matches: an integer attribute read through real gives none.
    if (const T* found = std::get_if<T>(&value(attribute))) return *found;
    return std::nullopt;
}

std::optional<std::string> Object::text(std::string_view attribute) const { return typed<std::string>(attribute); }
std::optional<int64_t> Object::integer(std::string_view attribute) const { return typed<int64_t>(attribute); }
std::optional<double> Object::real(std::string_view attribute) const { return typed<double>(attribute); }
std::optional<bool> Object::boolean(std::string_view attribute) const { return typed<bool>(attribute); }
std::optional<Bytes> Object::bytes(std::string_view attribute) const { return typed<Bytes>(attribute); }

OptionalError Object::set(std::string_view attribute, Value value) {
    const Entity& entity = *state_->entity;
    // Declared before the guard, so the lock is released before this reference to its owner goes.
    auto context = state_->context.lock();
    if (!context) return storeError(StoreErrorCode::Detached, entity.name + ": the object's store is closed");
    std::lock_guard lock(context->lock);
    if (state_->deleted) return storeError(StoreErrorCode::Detached, entity.name + ": the object was deleted");
    const auto index = entity.attributeIndex(attribute);
    if (!index) {
        return storeError(StoreErrorCode::Model,
                          entity.name + " declares no attribute \"" + std::string(attribute) + "\"");
    }
    auto fitted = fitValue(entity, entity.attributes[*index], std::move(value));
    if (!fitted.ok()) return fitted.error;
    // A new row (rowId 0) skips this shortcut, so even an explicit null is marked changed.
    if (state_->rowId != 0 && state_->values[*index] == *fitted.value) return std::nullopt;
    state_->values[*index] = std::move(*fitted.value);
    state_->changed[*index] = true;
    // The flag keeps a state in the list once, however many attributes change.
    if (!state_->pending) {
        state_->pending = true;
        context->pending.push_back(state_);
    }
    return std::nullopt;
}

bool Object::operator==(const Object& other) const {
    if (state_ == other.state_) return true;
    // Rows not yet inserted share rowId 0, so they match only by handle.
    return state_->rowId != 0 && state_->rowId == other.state_->rowId &&
           state_->entity->name == other.state_->entity->name && !state_->context.owner_before(other.state_->context) &&
           !other.state_->context.owner_before(state_->context);
}

}  // namespace platform::store
