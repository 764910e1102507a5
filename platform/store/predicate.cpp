/*
 * Builds condition trees as plain values. A comparison is a leaf holding an attribute name and its
 * values, while And, Or and Not hold only operands. Nothing is checked against an entity here, so
 * an unknown attribute or a value of the wrong type is still accepted at this stage.
 */
#include "platform/store/predicate.h"

#include <utility>

namespace platform::store {

Predicate::Predicate(Kind kind, std::string attribute, std::vector<Value> values, std::vector<Predicate> operands)
    : kind_(kind), attribute_(std::move(attribute)), values_(std::move(values)), operands_(std::move(operands)) {}

Predicate Predicate::equal(std::string attribute, Value value) {
    return Predicate(Kind::Equal, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::notEqual(std::string attribute, Value value) {
    return Predicate(Kind::NotEqual, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::less(std::string attribute, Value value) {
    return Predicate(Kind::Less, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::lessOrEqual(std::string attribute, Value value) {
    return Predicate(Kind::LessOrEqual, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::greater(std::string attribute, Value value) {
    return Predicate(Kind::Greater, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::greaterOrEqual(std::string attribute, Value value) {
    return Predicate(Kind::GreaterOrEqual, std::move(attribute), {std::move(value)}, {});
}
Predicate Predicate::in(std::string attribute, std::vector<Value> values) {
    return Predicate(Kind::In, std::move(attribute), std::move(values), {});
}
Predicate Predicate::beginsWith(std::string attribute, std::string prefix) {
    return Predicate(Kind::BeginsWith, std::move(attribute), {Value(std::move(prefix))}, {});
}
Predicate Predicate::containsCaseInsensitive(std::string attribute, std::string text) {
    return Predicate(Kind::ContainsCaseInsensitive, std::move(attribute), {Value(std::move(text))}, {});
}

// Joins two conditions in left-to-right order. For example, (a && b) && c becomes one And of a, b
// and c, while a && (b || c) keeps the Or as a single operand.
Predicate Predicate::join(Kind kind, Predicate left, Predicate right) {
    std::vector<Predicate> operands;
    // Flatten chains of the same connective so long conjunctions stay shallow.
    for (Predicate* side : {&left, &right}) {
        if (side->kind_ == kind) {
            // Lifting one level is enough: a joined node never holds an operand of its own kind,
            // because its own join already lifted those.
            for (Predicate& operand : side->operands_) operands.push_back(std::move(operand));
        } else {
            operands.push_back(std::move(*side));
        }
    }
    return Predicate(kind, {}, {}, std::move(operands));
}

Predicate operator&&(Predicate left, Predicate right) {
    return Predicate::join(Predicate::Kind::And, std::move(left), std::move(right));
}
Predicate operator||(Predicate left, Predicate right) {
    return Predicate::join(Predicate::Kind::Or, std::move(left), std::move(right));
}
Predicate operator!(Predicate operand) {
    // Filled by push_back because an initializer list would copy the operand's whole tree instead
    // of moving it.
    std::vector<Predicate> operands;
    operands.push_back(std::move(operand));
    return Predicate(Predicate::Kind::Not, {}, {}, std::move(operands));
}

}  // namespace platform::store
